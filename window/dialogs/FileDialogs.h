#pragma once
// The Open and Save dialogs: each keeps the file name it was last given or
// chose, which pre-fills it the next time.
#include <QString>

#include <functional>

class QWidget;

namespace orvale {

class FileDialog {
public:
    enum Kind { Open, Save };
    FileDialog(Kind kind, QString filter) : kind_(kind), filter_(std::move(filter)) {}

    // The file a command writes for the name chosen in the Save dialog.
    using WrittenFile = std::function<QString(const QString& chosen)>;

    // Shows the dialog modally; true when the user chose a name (fileName).
    // The Save dialog asks before replacing the file that will be written,
    // `written(name)` (the name itself when not given).
    bool choose(QWidget* parent, const WrittenFile& written = {});

    QString fileName;

private:
    Kind kind_;
    QString filter_; // "Description|pattern|..."
};

} // namespace orvale
