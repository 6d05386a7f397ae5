// The user's own settings files as the association changes them: a file that
// cannot be read is never replaced (its content would be lost), and a file
// that is a link (to a folder of kept settings, say) is written where the
// link leads, so the link stays.
#pragma once

#include <string>

// The file's content; a missing file reads as empty. False, with the reason,
// for a file that exists but cannot be read.
bool ReadUserFile(const std::string& path, std::string& content, std::string& problem);
// Makes the content the file's, through any links to the file they lead to
// (made, with its folders, when missing): written beside it and renamed over
// it once complete, with the permissions it had. An unchanged file is not
// written at all. False with the reason when it cannot be.
bool WriteUserFile(const std::string& path, const std::string& content, std::string& problem);
