/*
 * Splits command lines into words and starts programs from such words. StartProgram builds the
 * argument vector, spawns the child with the two wrapper objects and hands it to CChildReaper
 * together with ended. Each wrapper sets up its POSIX structure in the constructor and releases it
 * in the destructor, so it must live until the spawn call returns.
 */
#include "foundation/files/ProcessLauncher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include "foundation/files/ChildReaper.h"

extern char** environ;

CChildSpawnAttributes::CChildSpawnAttributes()
{
    posix_spawnattr_init(&m_Attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&m_Attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // A signal that this process ignores would stay ignored in the new program unless reset.
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&m_Attributes, &defaults);
    // Without these flags the mask and the default set stored above would have no effect.
    posix_spawnattr_setflags(&m_Attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

CChildSpawnAttributes::~CChildSpawnAttributes()
{
    posix_spawnattr_destroy(&m_Attributes);
}

CChildSpawnFileActions::CChildSpawnFileActions()
{
    posix_spawn_file_actions_init(&m_Actions);
    posix_spawn_file_actions_addclosefrom_np(&m_Actions, STDERR_FILENO + 1);
}

CChildSpawnFileActions::~CChildSpawnFileActions()
{
    posix_spawn_file_actions_destroy(&m_Actions);
}

void CChildSpawnFileActions::Discard(int fd)
{
    posix_spawn_file_actions_addopen(&m_Actions, fd, "/dev/null", O_WRONLY, 0);
}

std::vector<std::string> SplitCommandLine(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    // Kept apart from the text so that quotes around nothing still count: a "" b gives three
    // words, the second empty.
    bool inWord = false;
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
            else
                word += c;
        } else if (quote == '"') {
            if (c == '"')
                quote = 0;
            else if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\'))
                word += line[++i];
            else
                word += c;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (inWord)
                words.push_back(std::move(word));
            // A moved-from string has no promised content, so it is cleared before the next word.
            word.clear();
            inWord = false;
        } else {
            // Quotes do not end a word: a"b c"d is the single word ab cd.
            inWord = true;
            if (c == '"' || c == '\'')
                quote = c;
            else if (c == '\\' && i + 1 < line.size())
                word += line[++i];
            else
                word += c;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

bool StartProgram(const std::vector<std::string>& words, std::function<void()> ended)
{
    if (words.empty() || words.front().empty())
        return false;
    // argv needs writable characters. Its pointers lead into these copies, which must stay
    // unchanged until the spawn returns.
    std::vector<std::string> copies = words;
    std::vector<char*> argv;
    argv.reserve(copies.size() + 1);
    for (std::string& word : copies)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const CChildSpawnAttributes attributes;
    const CChildSpawnFileActions actions;
    if (::posix_spawnp(&child, argv[0], actions.Get(), attributes.Get(), argv.data(), environ) != 0)
        return false;
    // The program may run for long; reap it without making the caller wait.
    CChildReaper::Get().Watch(child, std::move(ended));
    return true;
}
