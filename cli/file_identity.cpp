/*
 * Turns a path into a FileIdentity. An existing regular file is identified by device and inode,
 * and anything else that exists is Shared. A missing path is followed through dangling symbolic
 * links to the name that would be created, and its folder is resolved with realpath, so different
 * spellings of one future file give the same canonical string. same_regular_file compares only
 * identities of the same kind.
 */
#include "file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace orvale::cli {

namespace {

// The folder part of a path ("." for a bare name) and the last name.
struct PathParts {
    std::string folder, name;
};

PathParts split(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {".", path};
    // For "/a" the folder is "/" and the name "a". For "d/e/f" the folder is "d/e" and the name
    // "f". A trailing slash leaves the name empty.
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

} // namespace

FileIdentity identify_file(const std::string& path) {
    FileIdentity id;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISREG(st.st_mode)) {
            id.kind = FileIdentity::Regular;
            id.device = st.st_dev;
            id.inode = st.st_ino;
        } else {
            id.kind = FileIdentity::Shared;
        }
        return id;
    }
    // Not there yet. A dangling symbolic link creates its target: follow
    // the links to the name that would be created.
    std::string target = path;
    for (int hops = 0; hops < 40; ++hops) {
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        char link[PATH_MAX];
        const ssize_t n = ::readlink(target.c_str(), link, sizeof link - 1);
        if (n <= 0) return id;
        const std::string to(link, static_cast<std::size_t>(n));
        // A relative link is read from the folder that holds the link, so "d/l" pointing to "x"
        // becomes "d/x".
        if (to[0] == '/') {
            target = to;
        } else {
            target = split(target).folder + "/" + to;
        }
    }
    const auto [folder, name] = split(target);
    // No file can be created under these names, so the identity stays Unknown.
    if (name.empty() || name == "." || name == "..") return id;
    char real[PATH_MAX];
    if (!::realpath(folder.c_str(), real)) return id;
    id.kind = FileIdentity::NotYet;
    id.canonical = std::string(real) + "/" + name;
    return id;
}

bool same_regular_file(const FileIdentity& a, const FileIdentity& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == FileIdentity::Regular) return a.device == b.device && a.inode == b.inode;
    if (a.kind == FileIdentity::NotYet) return a.canonical == b.canonical;
    // Unknown and Shared identities never match, so devices, FIFOs and unresolvable paths are
    // never reported as the same file.
    return false;
}

} // namespace orvale::cli
