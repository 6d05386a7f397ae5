// Reading a behaviour description: the XML "BEHAVIOR" document that carries a
// behaviour's name, version, script and the descriptions of its parameters,
// actions and events.
#pragma once

#include <cstdint>

class CCFScriptBufferNode;

// Fills the node from length UTF-16 units of text (no terminator needed).
//
// Elements are recognised by name wherever they stand; a PARAM, ACTION or
// EVENT that lacks a required attribute or names an unknown TYPE is dropped.
// The parameter, action and event arrays and the script text are stored when
// the BEHAVIOR element ends. Script text is taken from CDATA sections only,
// with every line break as CR LF.
//
// A document that is not well-formed never raises: the parse error is logged
// and the script becomes a comment that shows the start of the document. A
// VALUE, MIN or MAX that does not convert to its kind raises
// CCanonicalException; the node keeps what it received before.
void ParseBehaviorXml(const char16_t* text, int32_t length, CCFScriptBufferNode& node);
