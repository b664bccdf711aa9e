/*
 * Builds completion scripts for bash, zsh and fish as text from one span of option specs. Each
 * generator walks the options, picks a completion by the kind of value an option takes, and quotes
 * words and summaries for the shell that will read them. Bash gets a function around a case
 * statement, zsh a single _arguments call, and fish one complete command per option. The
 * generators share the small helpers here and keep no state between calls.
 */
#include "cli/completion_scripts.h"

namespace cli {

namespace {

constexpr std::string_view kProgram = "plattero-cli";

std::string Joined(std::span<const std::string_view> words)
{
    std::string text;
    for (std::string_view word : words) {
        if (!text.empty())
            text += ' ';
        text += word;
    }
    return text;
}

// The values a Word or Font option offers.
std::string Offered(const OptionSpec &option)
{
    // Words are joined by spaces and the shells split them there again, so an offered word must
    // not contain a space. For a Font option the spec's own words are ignored.
    return option.value == OptionValue::Font ? Joined(kStandardFonts) : Joined(option.words);
}

// Inside single quotes of a POSIX shell (bash and zsh).
std::string ShellQuoted(std::string_view text)
{
    // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
    // quote added and the string reopened: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// The names of the options that take a value of this kind, as a case pattern "a|b|c".
std::string CasePattern(std::span<const OptionSpec> options, OptionValue kind)
{
    // Stays empty when no option has this kind. The caller then leaves out the whole case arm,
    // since an arm without a pattern is a syntax error in bash.
    std::string pattern;
    for (const OptionSpec &option : options) {
        if (option.value != kind)
            continue;
        if (!pattern.empty())
            pattern += '|';
        pattern += option.name;
    }
    return pattern;
}

} // namespace

std::string BashCompletion(std::span<const OptionSpec> options)
{
    std::string names;
    for (const OptionSpec &option : options)
        names += (names.empty() ? "" : " ") + std::string(option.name);

    // IFS is a newline so that file names with spaces stay whole in COMPREPLY; the word lists set
    // it to a space for compgen alone. For --output=ab bash passes the words --output, = and ab,
    // so prev is taken from two words back.
    std::string script = "# bash completion for plattero-cli, generated from its option list.\n"
                         "_plattero_cli()\n"
                         "{\n"
                         "    local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"
                         "    local IFS=$'\\n'\n"
                         "    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                         "    # --option=value: bash splits the word at the '='.\n"
                         "    if [[ $cur == = ]]; then\n"
                         "        cur=\n"
                         "    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then\n"
                         "        prev=${COMP_WORDS[COMP_CWORD-2]}\n"
                         "    fi\n"
                         "    case $prev in\n";
    // These options need an arm each because their words differ; the kinds after this loop share
    // one arm per kind.
    for (const OptionSpec &option : options) {
        if (option.value == OptionValue::Word || option.value == OptionValue::Font)
            script += "    " + std::string(option.name) + ")\n        COMPREPLY=($(IFS=' ' compgen -W " +
                      ShellQuoted(Offered(option)) + " -- \"$cur\"))\n        return ;;\n";
    }
    if (const std::string files = CasePattern(options, OptionValue::File); !files.empty())
        script += "    " + files + ")\n        compopt -o filenames 2>/dev/null\n        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
                  "        return ;;\n";
    if (const std::string folders = CasePattern(options, OptionValue::Folder); !folders.empty())
        script += "    " + folders + ")\n        compopt -o filenames 2>/dev/null\n        COMPREPLY=($(compgen -d -- \"$cur\"))\n"
                  "        return ;;\n";
    // Free text has nothing to offer, and returning here keeps PDF names from being suggested for
    // it.
    if (const std::string texts = CasePattern(options, OptionValue::Text); !texts.empty())
        script += "    " + texts + ")\n        COMPREPLY=()\n        return ;;\n";
    // An option without a value matches no arm, so the word after it is completed as an option or
    // an input.
    script += "    esac\n"
              "    if [[ $cur == -* ]]; then\n"
              "        COMPREPLY=($(IFS=' ' compgen -W " + ShellQuoted(names) + " -- \"$cur\"))\n"
              "        return\n"
              "    fi\n"
              "    # PDF files (whatever the case of their ending) and folders.\n"
              "    compopt -o filenames 2>/dev/null\n"
              "    COMPREPLY=($(compgen -d -- \"$cur\") $(compgen -f -X '!*.[pP][dD][fF]' -- \"$cur\"))\n"
              "}\n"
              "complete -F _plattero_cli " + std::string(kProgram) + "\n";
    return script;
}

std::string ZshCompletion(std::span<const OptionSpec> options)
{
    std::string script = "#compdef plattero-cli\n"
                         "# zsh completion for plattero-cli, generated from its option list.\n"
                         "_arguments -s -S \\\n";
    for (const OptionSpec &option : options) {
        // "[" and "]" would end the description early.
        std::string summary;
        for (char c : option.summary) {
            if (c == '[' || c == ']' || c == '\\')
                summary += '\\';
            summary += c;
        }
        std::string spec = std::string(option.name);
        // --output gives the label output. A name needs at least one character that is not a dash,
        // or substr throws.
        const std::string label = std::string(option.name.substr(option.name.find_first_not_of('-')));
        switch (option.value) {
        case OptionValue::None:
            spec += "[" + summary + "]";
            break;
        case OptionValue::Text:
            // The lone space as the action makes zsh show the label without offering matches.
            spec += "=[" + summary + "]:" + label + ": ";
            break;
        case OptionValue::File:
            spec += "=[" + summary + "]:" + label + ":_files";
            break;
        case OptionValue::Folder:
            spec += "=[" + summary + "]:" + label + ":_files -/";
            break;
        case OptionValue::Word:
        case OptionValue::Font:
            spec += "=[" + summary + "]:" + label + ":(" + Offered(option) + ")";
            break;
        }
        // Shell quoting comes last, around the finished spec with its own escapes. The trailing
        // backslash continues the _arguments command, which the line after the loop ends.
        script += "  " + ShellQuoted(spec) + " \\\n";
    }
    script += "  '*:PDF file or folder:_files -g \"*.[pP][dD][fF](-.)\"'\n";
    return script;
}

std::string FishCompletion(std::span<const OptionSpec> options)
{
    // fish's single quotes take \' and \\ as escapes.
    const auto quoted = [](std::string_view text) {
        std::string result = "'";
        for (char c : text) {
            if (c == '\'' || c == '\\')
                result += '\\';
            result += c;
        }
        return result + "'";
    };
    std::string script = "# fish completion for plattero-cli, generated from its option list.\n";
    for (const OptionSpec &option : options) {
        std::string line = "complete -c " + std::string(kProgram);
        // fish adds the dashes itself, so --output becomes -l output and -o becomes -s o.
        if (option.name.starts_with("--"))
            line += " -l " + std::string(option.name.substr(2));
        else
            line += " -s " + std::string(option.name.substr(1));
        switch (option.value) {
        case OptionValue::None:
            break;
        case OptionValue::Text:
            // -x requires a value and suppresses file names, while -r -F below requires one and
            // keeps them.
            line += " -x";
            break;
        case OptionValue::File:
            line += " -r -F";
            break;
        case OptionValue::Folder:
            line += " -x -a '(__fish_complete_directories (commandline -ct))'";
            break;
        case OptionValue::Word:
        case OptionValue::Font:
            line += " -x -a " + quoted(Offered(option));
            break;
        }
        line += " -d " + quoted(option.summary);
        script += line + "\n";
    }
    // No line covers plain arguments, so fish's own file completion stays in force for them.
    return script;
}

} // namespace cli
