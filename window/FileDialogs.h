#pragma once
// The Open and Save dialogs: each keeps the file name it was last given or
// chose, which pre-fills it the next time.
#include <QString>

class QWidget;

namespace orvale {

class TFileDialog {
public:
    enum Kind { Open, Save };
    TFileDialog(Kind kind, QString filter) : kind_(kind), Filter(std::move(filter)) {}

    // Shows the dialog modally; true when the user chose a name (FileName).
    bool Execute(QWidget* parent);

    QString FileName;

private:
    Kind kind_;
    QString Filter; // "Description|pattern|..."
};

} // namespace orvale
