#pragma once
// Opens files, folders and web addresses with the desktop's default application. Windows
// call it through opener(); tests install a recorder.
#include <string>

namespace sorvinex {

class Opener {
public:
    virtual ~Opener() = default;
    // A local file or folder; false when nothing could open it.
    virtual bool openPath(const std::string& path) = 0;
    // A web address ("https://…"); false when nothing could open it.
    virtual bool openAddress(const std::string& url) = 0;
};

// The installed opener; the desktop's one unless a test installed another.
Opener& opener();
// Installs `o` (not owned); nullptr restores the desktop's opener.
void setOpener(Opener* o);

}  // namespace sorvinex
