/*
 * Turns a command line into options with their values and answers lookups on them. Text goes
 * through Split and then the grouping in ParseArguments, while ready arguments enter at the
 * grouping step, so blanks and quotes inside them survive. Each grouping starts from empty
 * results. The lookups share Find, which scans the pairs in order and stops at the first match.
 */
#include "shell/options/CommandLine.h"

// Two separators in a row give an empty token between them, but one at the end of the text gives
// none. Without its closing quote, a quoted part runs to the end as one token, separators
// included.
std::vector<std::string> CCommandLine::Split(const std::string& text, char separator)
{
    std::vector<std::string> tokens;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') {
            // Text gathered before an opening quote is dropped.
            if (quoted)
                tokens.push_back(text.substr(start, i - start));
            quoted = !quoted;
            start = i + 1;
        } else if (text[i] == separator && !quoted) {
            tokens.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < text.size())
        tokens.push_back(text.substr(start));
    return tokens;
}

std::string CCommandLine::Join(const std::vector<std::string>& arguments)
{
    std::string line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (i > 0)
            line.push_back(' ');
        // An empty argument is written as a pair of quotes, as otherwise it would vanish from the
        // line.
        if (argument.empty() || argument.find_first_of(" \"") != std::string::npos) {
            line.push_back('"');
            for (char c : argument)
                if (c != '"')
                    line.push_back(c);
            line.push_back('"');
        } else {
            line += argument;
        }
    }
    return line;
}

bool CCommandLine::IsOptionName(const std::string& token)
{
    return token.size() >= 2 && token[0] == '-' && !(token[1] >= '0' && token[1] <= '9');
}

int32_t CCommandLine::Parse(const std::string& text, char separator)
{
    return ParseArguments(Split(text, separator));
}

int32_t CCommandLine::ParseArguments(const std::vector<std::string>& tokens)
{
    m_Options.clear();
    m_Bare.clear();
    std::string lastName;
    bool haveName = false;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        if (IsOptionName(token)) {
            std::string first;
            // An option with no value still gets one empty value, so its count is 1 and not 0;
            // only an absent option gives -1.
            if (i + 1 < tokens.size() && !IsOptionName(tokens[i + 1]))
                first = tokens[++i];
            m_Options.push_back({token, {first}});
            lastName = token;
            haveName = true;
        } else if (haveName) {
            // A repeated option's later values go to its first occurrence.
            for (Option& option : m_Options) {
                if (option.first == lastName) {
                    option.second.push_back(token);
                    break;
                }
            }
        } else if (i == 0) {
            m_Bare = token;
        }
    }
    return static_cast<int32_t>(m_Options.size());
}

const CCommandLine::Option* CCommandLine::Find(const std::string& name) const
{
    for (const Option& option : m_Options)
        if (option.first == name)
            return &option;
    return nullptr;
}

bool CCommandLine::Has(const std::string& name) const
{
    return Find(name) != nullptr;
}

std::string CCommandLine::GetValue(const std::string& name, int32_t index, const std::string& fallback) const
{
    const Option* option = Find(name);
    // The fallback is not used for an option given without a value, whose value 0 is the empty
    // text.
    if (option == nullptr || index < 0 || static_cast<size_t>(index) >= option->second.size())
        return fallback;
    return option->second[static_cast<size_t>(index)];
}

int32_t CCommandLine::GetCount(const std::string& name) const
{
    const Option* option = Find(name);
    return option == nullptr ? -1 : static_cast<int32_t>(option->second.size());
}
