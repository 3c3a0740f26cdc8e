#pragma once

// Which symbolic links a read or a write of a file goes through.
enum class LinkRule {
    // Every one: the file a link leads to is the one read or written, and the
    // link stays a link. For a file of the user's own, such as the default
    // settings file beside the program.
    Follow,
    // None at the file's own name: the folder is reached as the path names
    // it, links followed, and the file is an entry of that folder. For a file
    // in a folder that others may write to, where a link planted at its name
    // could lead to any file of the user's.
    NotAtFile,
    // None at the file's own name nor at its folder's: the folder is itself
    // an entry of the folder above it, which is reached as the path names it.
    NotAtFileNorFolder,
};
