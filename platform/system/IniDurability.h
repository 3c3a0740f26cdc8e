#pragma once

// How far a write of an INI file has gone when the call returns. Either way
// the file on disk is whole: the old content or the new, never a mix.
enum class IniDurability {
    // On the device: the new content survives a power cut. For the settings.
    Flushed,
    // Handed to the system: the new content survives the program's end, and a
    // power cut may lose it. For the sort logs, which take one write per
    // sorted file and would otherwise wait on the device each time.
    Written,
};
