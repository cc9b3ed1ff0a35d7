#pragma once
// Which file a path names, so that an output never overwrites the program,
// the input file or another output: existing files compare by device and
// inode (so "./a", "a", a symbolic link and a hard link match), a file that
// does not exist yet by its canonical folder and name.
#include <sys/types.h>

#include <string>

namespace orvale::cli {

struct FileIdentity {
    enum Kind {
        Unknown, // cannot tell (a folder that does not exist): opening it will say why
        Shared,  // a device, a FIFO, a folder: naming it twice overwrites nothing
        Regular, // an existing regular file
        NotYet,  // no file yet: the canonical path it would be created at
    } kind = Unknown;
    dev_t device = 0;
    ino_t inode = 0;
    std::string canonical;
};

FileIdentity identify_file(const std::string& path);

// True when both name the same regular file, existing or to be created.
bool same_regular_file(const FileIdentity& a, const FileIdentity& b);

} // namespace orvale::cli
