#pragma once
// `orvale FILE.bas`: the workbench opens the file named on its command line.
#include <QStringList>

namespace orvale {

class MainWindow;

// `arguments` as QCoreApplication::arguments() gives them (the program
// first, Qt's own options already taken out). Without a file nothing changes.
// A file that does not exist yet is taken as the name of a new program, as
// editors do: the editor stays empty and the first save creates it. A file
// that cannot be read is reported in the error box and the workbench starts
// as without one.
void open_command_line_file(MainWindow& form, const QStringList& arguments);

} // namespace orvale
