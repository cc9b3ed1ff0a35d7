#include "RunWindowPort.h"

#include "DevicePanel.h"
#include "Inputfrm.h"
#include "ThreadAnnotations.h"
#include "Unit1.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>

namespace orvale {

void RunWindowPort::post_message(int code, unsigned run) {
    auto* message = new TMessage(code, run);
    mark_posted(message);
    QCoreApplication::postEvent(&form_, message);
}

bool RunWindowPort::show_current_line(int line) {
    return form_.windowThread().run([this, line] { form_.show_current_line(line); });
}

void RunWindowPort::show_variables(const Variables& values) {
    form_.host().show_variables(values);
}

bool RunWindowPort::take_input_text(std::string& text) {
    return form_.windowThread().run([this, &text] {
        text = InputForm != nullptr ? InputForm->Edit1->text().toLatin1().toStdString()
                                    : std::string("0");
        // The RX bit reads false after every input, accepted or cancelled.
        form_.devices().CheckBox1->setChecked(false);
    });
}

void RunWindowPort::serve_window_jobs() {
    form_.windowThread().serve();
}

} // namespace orvale
