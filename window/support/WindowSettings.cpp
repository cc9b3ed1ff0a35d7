/*
 * Each call opens its own QSettings under organisation and application "orvale" and reads or
 * writes one key. A missing zoom reads as 0 and a missing history setting as on. The recent list
 * is kept as absolute paths, without empties, newest first and at most RECENT_FILES long.
 */
#include "support/WindowSettings.h"

#include <QFileInfo>
#include <QSettings>

namespace orvale::window_settings {

namespace {
QSettings store() {
    return QSettings(QStringLiteral("orvale"), QStringLiteral("orvale"));
}
} // namespace

QByteArray geometry() {
    return store().value(QStringLiteral("window/geometry")).toByteArray();
}

void setGeometry(const QByteArray& geometry) {
    store().setValue(QStringLiteral("window/geometry"), geometry);
}

QString lastFolder() {
    return store().value(QStringLiteral("files/lastFolder")).toString();
}

void setLastFolder(const QString& folder) {
    store().setValue(QStringLiteral("files/lastFolder"), folder);
}

int zoom() {
    return store().value(QStringLiteral("view/zoom"), 0).toInt();
}

void setZoom(int steps) {
    store().setValue(QStringLiteral("view/zoom"), steps);
}

bool recordHistory() {
    return store().value(QStringLiteral("debug/recordHistory"), true).toBool();
}

void setRecordHistory(bool on) {
    store().setValue(QStringLiteral("debug/recordHistory"), on);
}

QStringList watches() {
    return store().value(QStringLiteral("debug/watches")).toStringList();
}

void setWatches(const QStringList& expressions) {
    store().setValue(QStringLiteral("debug/watches"), expressions);
}

QStringList recentFiles() {
    QStringList files = store().value(QStringLiteral("files/recent")).toStringList();
    // Empty entries are dropped before the cap, so they never take one of the eight places.
    files.removeAll(QString());
    return files.mid(0, RECENT_FILES);
}

void addRecentFile(const QString& path) {
    // Made absolute so one file opened by different relative paths stays a single entry.
    const QString full = QFileInfo(path).absoluteFilePath();
    QStringList files = recentFiles();
    files.removeAll(full);
    files.prepend(full);
    // With eight stored and a new path, the oldest falls off the end.
    store().setValue(QStringLiteral("files/recent"), files.mid(0, RECENT_FILES));
}

void removeRecentFile(const QString& path) {
    QStringList files = recentFiles();
    files.removeAll(QFileInfo(path).absoluteFilePath());
    // Removal only shortens the list, so no cap is needed here.
    store().setValue(QStringLiteral("files/recent"), files);
}

} // namespace orvale::window_settings
