#pragma once
// The About box: the simulator's and the interpreter's versions and credits.
#include <QDialog>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace orvale {

class AboutDialog : public QDialog {
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    // The two version lines.
    void showVersions(const QString& simulator, const QString& interpreter);

    // The box's controls, for the widget tests.
    struct Controls {
        QLabel* simulatorVersionLabel;
        QLabel* interpreterVersionLabel;
        QPlainTextEdit* credits;
        QPushButton* okButton;
    };
    Controls controls() const {
        return {simulatorVersionLabel_, interpreterVersionLabel_, credits_, okButton_};
    }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QFrame* frame_;
    QLabel* simulatorVersionLabel_;
    QLabel* interpreterVersionLabel_;
    QPlainTextEdit* credits_;
    QPushButton* okButton_;
};

} // namespace orvale
