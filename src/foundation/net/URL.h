// CURL: how the system names every source (presentations, media, images,
// documents). It is a text that always carries a scheme: a text without one
// is a local path and gains "file://" in front. There is no parsed form;
// every query works on the text, and no operation raises.
#pragma once

#include "foundation/text/CString.h"

class CURL {
public:
    CURL() = default;  // the empty text, which has no scheme
    CURL(const CString& text);
    // The relative text alone when base is empty, else the two combined.
    CURL(const CString& base, const CString& relative);
    CURL(const CURL& other) = default;
    CURL& operator=(const CURL& other) = default;
    virtual ~CURL() = default;

    static CURL CreateRelative(const CString& base, const CString& relative);

    CString GetURL() const { return m_Text; }
    // The text before the first "://" exactly as written ("HTTP" is not
    // "http"); "mailto" for a text starting "mailto:" in any case; else empty.
    CString GetScheme() const;
    // After "://" and the next "/", cut before "#": no host, no leading "/";
    // a query stays in it.
    CString GetPath() const;
    // Up to and including the last "/"; empty without one.
    CString GetBase() const;
    // From the first "#" on, "#" included; empty without one.
    CString GetFragment() const;
    // The file-system path of a "file" URL with escapes decoded; empty for
    // other schemes and for results of 2048 characters or more.
    CString GetLocalPath() const;
    // The same with unsafe characters escaped instead of escapes decoded.
    CString GetEscapedLocalPath() const;
    bool IsValid() const;

private:
    void Canonicalise();

    CString m_Text;
};

// The reference resolved against the base and unescaped ("%20" becomes a
// space), then canonicalised. With an empty base, or a base that does not
// combine (not hierarchical, or a result of 2048 characters or more), the
// relative text alone, canonicalised and not unescaped.
CString CombineURL(const CString& base, const CString& relative);

// Every "\" becomes "/"; every " " becomes "%20" unless keepSpaces is set.
CString NormalizeURLText(const CString& text, bool keepSpaces);
