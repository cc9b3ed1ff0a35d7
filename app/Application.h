#pragma once
// The application object. Our handlers catch their own exceptions (see
// window/GuardedHandler.h); one that still reaches Qt's event dispatch is
// shown in the standard error box here, as a last net, and the program goes
// on.
#include <QApplication>

namespace orvale {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace orvale
