#include "Application.h"

#include <QMessageBox>

#include <exception>

namespace orvale {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("orvale"));
    setApplicationDisplayName(QStringLiteral("Orvale Simulator"));
    // The installed desktop entry's name, so the shell matches the window to it.
    setDesktopFileName(QStringLiteral("example.orvale.Simulator"));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowException(QStringLiteral("Unknown error"));
    }
    return false;
}

void TApplication::ShowException(const QString& message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Orvale Simulator"), message,
                    QMessageBox::Ok, activeWindow());
    box.exec();
}

} // namespace orvale
