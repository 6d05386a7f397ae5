/*
 * Joins the fixed texts of the usage box into one string.
 */
#include "shell/options/UsageText.h"

// The option names here are plain text with no tie to the tables in FrameOptions.cpp, so a change
// there must be repeated by hand. Some accepted options, such as "-coop" and "-fr", are not
// listed.
CString GetUsageText()
{
    // The string-table texts in the order the box shows them.
    static constexpr const char16_t* kLines[] = {
        u"Usage: zmplayer [-w width][-h height][-pw width][-ph height][-s mode][-b color][-v mode][-d][-q][-i][-f "
        u"presentation]\n\n",
        u"-help\t\t\tDisplays this message.\n",
        u"-f or -file\t\t\tPresentation file to load and play.\n",
        u"-w or -width\t\tSet width of frame window.\n",
        u"-h or -height\t\tSet height of frame window.\n",
        u"-pw or -pwidth\t\tSet width of the presentation.\n",
        u"-ph or -pheight\t\tSet height of the presentation.\n",
        u"-s or -scale\t\tSet scaling mode of presentation window ( exact, free, or aspect ).\n",
        u"-b or -bordercolor\t\tSet RGB border color of presentation window.\n",
        u"-v or -view\t\tSet the view mode of player ( full, compact, or normal ).\n",
        u"-q or -quiet\t\tEnable quiet mode.\n",
        u"-i or -ignore\t\tIgnore the configuration file.\n",
        u"-d or -disable\n\tswitch\t\tDisable the switching of view modes.\n\texit\t\tDisable exiting the "
        u"application\n\tsplash\t\tDo not display the splash screen.\n",
    };
    // Each text brings its own line break, so nothing is put between them; the first ends in two,
    // which leaves a blank line below the usage line.
    CString text;
    for (const char16_t* line : kLines)
        text.Append(line);
    return text;
}
