// The workbench's entry: the main window, then the input dialog, then the
// About box, then the event loop until the application ends.
#include "Application.h"
#include "CommandLine.h"
#include "Inputfrm.h"
#include "Unit1.h"
#include "Unit2.h"

#include <exception>
#include <memory>

int main(int argc, char** argv) {
    orvale::TApplication app(argc, argv);
    try {
        auto main_form = std::make_unique<orvale::TMainForm>();
        auto input_form = std::make_unique<orvale::TInputForm>(main_form.get());
        InputForm = input_form.get();
        auto about_form = std::make_unique<orvale::TForm2>(main_form.get());
        Form2 = about_form.get();
        main_form->show();
        orvale::open_command_line_file(*main_form, QCoreApplication::arguments());
        app.exec();
        // No worker may touch a dialog or the window once they go.
        main_form->shutDown();
        // The dialogs go first: they are children of the main window.
        Form2 = nullptr;
        about_form.reset();
        InputForm = nullptr;
        input_form.reset();
    } catch (const std::exception& error) {
        orvale::TApplication::ShowException(QString::fromLocal8Bit(error.what()));
    }
    return 0;
}
