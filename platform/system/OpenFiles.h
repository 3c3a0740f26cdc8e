#pragma once

// The files this process may still open.
class OpenFiles {
public:
    // How many more descriptors the process may open now: its soft limit of
    // open files less the descriptors it holds below that limit. None when
    // even the count cannot be made for want of a descriptor; the whole
    // limit when the descriptors cannot be counted for another reason.
    static int room();
};
