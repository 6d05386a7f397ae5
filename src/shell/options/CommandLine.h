// The tokenised command line: options in the order of first appearance, each
// with its values, and the bare argument (a first token that is no option).
// Names and values are narrow (UTF-8) text; lookups are case-sensitive.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CCommandLine {
public:
    // Splits the text at the separator (quotes group blanks into one token)
    // and groups the tokens; returns the number of (name, values) pairs.
    int32_t Parse(const std::string& text, char separator = ' ');
    // Groups tokens that are already split, such as a program's arguments:
    // each stays exactly one token, whatever blanks or quotes it holds.
    int32_t ParseArguments(const std::vector<std::string>& tokens);

    bool Has(const std::string& name) const;
    // The index-th value of the first pair of that name; the default when the
    // option or the value is absent.
    std::string GetValue(const std::string& name, int32_t index, const std::string& fallback = {}) const;
    // Number of values of the option, -1 when absent.
    int32_t GetCount(const std::string& name) const;
    const std::string& GetBareArgument() const { return m_Bare; }

    using Option = std::pair<std::string, std::vector<std::string>>;
    const std::vector<Option>& GetOptions() const { return m_Options; }

    // A program's arguments as one line, for showing: an argument with a
    // blank or a quote goes in quotes, its own quotes left out (the line has
    // no way to write them), so that splitting the line again never makes
    // two arguments of one.
    static std::string Join(const std::vector<std::string>& arguments);
    // The splitting step alone.
    static std::vector<std::string> Split(const std::string& text, char separator);
    // At least 2 characters, "-" first and no decimal digit second ("-1" is a value).
    static bool IsOptionName(const std::string& token);

private:
    const Option* Find(const std::string& name) const;

    std::vector<Option> m_Options;
    std::string m_Bare;
};
