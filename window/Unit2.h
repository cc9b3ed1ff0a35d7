#pragma once
// The About box: the simulator's and the interpreter's versions and credits.
#include <QDialog>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace orvale {

class TForm2 : public QDialog {
public:
    explicit TForm2(QWidget* parent = nullptr);

    int ShowModal() { return exec() == QDialog::Accepted ? 1 : 2; }
    void Button1Click() { accept(); }

    QFrame* Bevel3;
    QLabel* Label1;        // the simulator version line
    QLabel* Label2;        // the interpreter version line
    QPlainTextEdit* Memo1; // the credits
    QPushButton* Button1;  // "OK"

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace orvale

extern orvale::TForm2* Form2;
