#pragma once
// The Open and Save dialogs: each keeps the file name it was last given or
// chose, which pre-fills it the next time.
#include <QString>

class QWidget;

namespace orvale {

class FileDialog {
public:
    enum Kind { Open, Save };
    FileDialog(Kind kind, QString filter) : kind_(kind), filter_(std::move(filter)) {}

    // Shows the dialog modally; true when the user chose a name (fileName).
    bool choose(QWidget* parent);

    QString fileName;

private:
    Kind kind_;
    QString filter_; // "Description|pattern|..."
};

} // namespace orvale
