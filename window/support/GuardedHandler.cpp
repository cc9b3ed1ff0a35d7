#include "support/GuardedHandler.h"

#include <QApplication>
#include <QMessageBox>

namespace orvale {

// Shows a modal critical box titled for the application, blocking until it is dismissed.
void showErrorBox(const QString& message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Orvale Simulator"), message,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

} // namespace orvale
