#pragma once
// The output console's view: a read-only memo that shows a ConsoleModel.
// Writers change the model on any thread; the model posts one notice per
// batch of changes and the view copies them in here, on the window thread.
#include "ConsoleModel.h"

#include <QPlainTextEdit>

namespace orvale {

class TConsole : public QPlainTextEdit {
public:
    explicit TConsole(ConsoleModel& model, QWidget* parent = nullptr);
    ~TConsole() override;

    // Copies the model's changes into the view now and scrolls to the
    // line being written.
    void refresh();

protected:
    bool event(QEvent* event) override;

private:
    ConsoleModel& model_;
};

} // namespace orvale
