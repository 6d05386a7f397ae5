// The name of a presentation a user gave the program (on the command line, in
// "startup.cfg", by a drop, from another program's request, in the open
// dialog, from the recent list), decided once where it comes in: a local path
// or an address. Everything after that (the origin policy, the player, the
// title, the recent list, the permission box) takes this one form and
// decodes nothing in it; the connection that opens a local path gets a "file"
// URL made for it, which its one decoding turns back into exactly that path.
//
// The form: an absolute local path exactly as the file system names it, or
// an address ("http://host/a.zm", escapes kept as written).
#pragma once

#include <string>
#include <string_view>

#include "foundation/net/URL.h"
#include "foundation/text/CString.h"

// True for a text written as an address: a scheme, then "://". A file may be
// called "http:%2F%2Fhost%2Fa.zm", and a name like that is a path.
bool IsWrittenAsAddress(std::u16string_view text);

// The given name in the one form. A "file" address stands for the path it
// names, its escapes decoded (the one decoding a name ever gets); a web
// address keeps its escapes, with "." and ".." segments resolved and what
// cannot stand in an address escaped; other addresses stay as written.
// Anything else is a path and keeps every character; a relative one is taken
// from base (a folder, ending in "/"). A path never comes out reading as an
// address, and a name already in the form comes back unchanged. Empty for an
// empty name.
CString CanonicalSourceName(const CString& given, const CString& base);

// What a connection opens for a name in the form: an address as it is; for a
// path, a "file" URL that CURL::GetLocalPath turns back into exactly that
// path (see FileURLForPath).
CURL SourceNameURL(const CString& name);

// The file a name in the form, or a URL made by SourceNameURL, names: the
// path itself, or the "file" URL's path decoded once; empty for other
// addresses.
std::string SourceLocalPath(const CString& name);

// The path as a "file" URL that CURL::GetLocalPath turns back into exactly
// that path ("%", "#" and "?" escaped, so that neither decoding nor combining
// it with a reference reads them as anything but characters of the path), or
// into none when the URL reaches 2048 characters: a read of it then fails as
// a missing file's does.
CString FileURLForPath(const std::string& path);
