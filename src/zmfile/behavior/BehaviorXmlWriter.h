// Writing a behaviour description: a behaviour-script node as the XML
// "BEHAVIOR" document in its canonical layout (the one ParseBehaviorXml
// reads).
#pragma once

#include <string>

class CCFScriptBufferNode;

class ScriptBufferWriter {
public:
    // The whole document, CR LF line ends, no terminator. Every attribute
    // value is escaped (markup characters and the line breaks and tabs that
    // attribute reading would turn into spaces), and a "]]>" in the script
    // is split across two CDATA sections, so that every text reads back
    // unchanged. Raises CCanonicalException for a parameter without a value
    // or with a value that has no text form.
    static std::u16string Write(const CCFScriptBufferNode& node);
};
