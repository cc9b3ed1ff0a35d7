// The workbench's entry: the main window with its dialogs, then the event
// loop until the application ends.
#include "Application.h"
#include "CommandLine.h"
#include "support/GuardedHandler.h"
#include "MainWindow.h"

#include <memory>

int main(int argc, char** argv) {
    orvale::Application app(argc, argv);
    orvale::guarded([&] {
        auto window = std::make_unique<orvale::MainWindow>();
        window->show();
        orvale::open_command_line_file(*window, QCoreApplication::arguments());
        app.exec();
        // No worker may touch a dialog or the window once they go.
        window->shutDown();
    });
    return 0;
}
