#pragma once
// The application object: an exception that leaves any event handler is
// shown in a standard error box, and the program goes on.
#include <QApplication>

namespace orvale {

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The standard error box with the exception's message.
    static void ShowException(const QString& message);
};

} // namespace orvale
