#pragma once
// What the workbench remembers between sessions: the window's size and
// place, the last folder of the file dialogs, the zoom step, the recent
// files and whether runs are recorded. Kept with QSettings under the
// organisation and application "orvale", so on Linux in
// $XDG_CONFIG_HOME/orvale/orvale.conf (~/.config by default). Nothing is read
// or written but these keys.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace orvale {

namespace window_settings {

constexpr int RECENT_FILES = 8;

QByteArray geometry();
void setGeometry(const QByteArray& geometry);

QString lastFolder();
void setLastFolder(const QString& folder);

int zoom();
void setZoom(int steps);

// Debug > Record history: every run is recorded (on at a first start).
bool recordHistory();
void setRecordHistory(bool on);

// View > Watches: the watch expressions, in their order.
QStringList watches();
void setWatches(const QStringList& expressions);

// Most recent first, at most RECENT_FILES, each once.
QStringList recentFiles();
void addRecentFile(const QString& path);
void removeRecentFile(const QString& path);

} // namespace window_settings

} // namespace orvale
