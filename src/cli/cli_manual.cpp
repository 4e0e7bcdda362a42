#include "cli/cli_manual.h"

#include "cli/cli_help.h"
#include "core/version.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace fw::cli {

namespace {

std::vector<std::string_view> split(std::string_view text, char by) {
    std::vector<std::string_view> parts;
    while (!text.empty()) {
        const auto end = text.find(by);
        if (end != 0) parts.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return parts;
}

bool isWordChar(char c) {
    return c != ' ' && c != '[' && c != ']' && c != '|' && c != ',' && c != '(' && c != ')';
}

// Plain text for roff: backslashes and the degree sign escaped, the hyphens of options
// ("--json") minus signs, a line never starting with a control character.
std::string roffText(std::string_view text) {
    std::string out;
    bool inOption = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool wordStart = i == 0 || !isWordChar(text[i - 1]) || text[i - 1] == '"';
        if (!isWordChar(c)) inOption = false;
        if (c == '-' && wordStart) inOption = true;
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-' && inOption) {
            out += "\\-";
        } else if (text.substr(i, 2) == "\xC2\xB0") {
            out += "\\(de";
            ++i;
        } else {
            out += c;
        }
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

// Arguments as a synopsis shows them: options and literal words bold, placeholders (FILE,
// OUT.pdf, C) italic, brackets and bars roman.
std::string roffArguments(std::string_view args) {
    std::string out;
    std::size_t i = 0;
    while (i < args.size()) {
        if (!isWordChar(args[i]) || args[i] == '.') {
            if (args[i] != ' ' || (!out.empty() && out.back() != ' ')) out += args[i];
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < args.size() && isWordChar(args[end]))
            ++end;
        const std::string_view word = args.substr(i, end - i);
        const bool placeholder = word[0] >= 'A' && word[0] <= 'Z';
        out += placeholder ? "\\fI" : "\\fB";
        out += roffText(word);
        out += "\\fR";
        i = end;
    }
    return out;
}

// A help text block as roff: its paragraphs, and its option lists ("  --json   what it does",
// continued at column 22) as tagged paragraphs.
void writeBlock(std::ostream& to, std::string_view text) {
    constexpr std::size_t DescriptionColumn = 22;
    bool inList = false;
    for (std::string_view line : split(text, '\n')) {
        if (line.starts_with(std::string(DescriptionColumn, ' '))) {
            to << roffText(line.substr(DescriptionColumn)) << '\n';
        } else if (line.starts_with("  ") && line.size() > 2 && line[2] != ' ') {
            std::string_view item = line.substr(2), description;
            if (line.size() > DescriptionColumn && line[DescriptionColumn] != ' ' &&
                line.substr(DescriptionColumn - 2, 2) == "  ") {
                item = line.substr(2, DescriptionColumn - 2);
                description = line.substr(DescriptionColumn);
            }
            while (item.ends_with(' '))
                item.remove_suffix(1);
            to << ".TP\n" << roffArguments(item) << '\n';
            if (!description.empty()) to << roffText(description) << '\n';
            inList = true;
        } else {
            if (inList) to << ".PP\n";
            inList = false;
            to << roffText(line) << '\n';
        }
    }
}

// split() drops empty lines; help texts use them between paragraphs.
void writeBlocks(std::ostream& to, std::string_view text) {
    bool first = true;
    for (std::size_t at = 0; at <= text.size();) {
        auto end = text.find("\n\n", at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view block = text.substr(at, end - at);
        // A list's tagged paragraphs start a paragraph of their own.
        if (!first && !(block.starts_with("  ") && block.size() > 2 && block[2] != ' '))
            to << ".PP\n";
        writeBlock(to, block);
        first = false;
        at = end + 2;
    }
}

std::string collapseBlanks(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') c = ' ';
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return out;
}

void writeExample(std::ostream& to, std::string_view lines) {
    to << ".PP\nExample:\n.PP\n.RS\n.nf\n";
    for (std::string_view line : split(lines, '\n'))
        to << roffText(line) << '\n';
    to << ".fi\n.RE\n";
}

constexpr std::string_view ManualHead = R"(.nh
.SH NAME
frostwick\-cli \- 1\-Wire temperature loggers and their results files, without windows
.SH SYNOPSIS
.B frostwick\-cli
.I COMMAND
.RI [ ARGUMENTS ]
.br
.B frostwick\-cli
.I COMMAND
.B \-\-help
.br
.B frostwick\-cli
.BR \-\-help " | " \-\-version
.SH DESCRIPTION
.B frostwick\-cli
is the engine of
.BR frostwick (1)
without windows: it lists, downloads, programs and stops loggers on a 1\-Wire network and
reads results files
.RI ( .sav ).
.I COMMAND
.B \-\-help
prints every option of a command with an example; a bad command line is answered with one
line saying what was wrong.
.SH COMMANDS
)";

constexpr std::string_view ManualTail = R"(.SH EXIT STATUS
.TP
.B 0
Success.
.TP
.B 1
A bad command line, or a setting the logger cannot take (nothing written); for
.BR "monitor \-\-once" ,
a logger in alarm.
.TP
.B 2
A results, settings or output file that cannot be read or written.
.TP
.B 3
A device failure: no adapter or logger answered, or a read or write failed.
.TP
.B 4
A database failure
.RB ( db ", " "download \-\-db" ):
nothing half stored.
.TP
.B 5
The mail server did not take the message
.RB ( mail ).
.TP
.BR 130 ", " 143
Ended by SIGINT or SIGTERM while talking to a logger: the port closed, nothing written.
.SH FILES
.TP
.I $XDG_CONFIG_HOME/frostwick/frostwick.ini
The desktop program's settings
.RI ( ~/.config/frostwick/frostwick.ini
by default), which the export, program and analyse commands start from.
.SH EXAMPLES
Download a virtual logger and show its readings:
.PP
.RS
.nf
.B frostwick\-cli download \-\-port sim \-o mission.sav
.B frostwick\-cli export mission.sav \-\-unit f
.fi
.RE
.PP
List the loggers on the first USB adapter:
.PP
.RS
.B frostwick\-cli scan \-\-port usb
.RE
.SH SEE ALSO
.BR frostwick (1)
)";

// --- bash completion ---

struct Option {
    std::string_view name;
    std::string_view value; // empty for a flag
};

std::vector<Option> parseOptions(std::string_view spec) {
    std::vector<Option> options;
    for (std::string_view entry : split(spec, ' ')) {
        const auto eq = entry.find('=');
        if (eq == std::string_view::npos)
            options.push_back({entry, {}});
        else
            options.push_back({entry.substr(0, eq), entry.substr(eq + 1)});
    }
    return options;
}

bool isGlob(std::string_view value) {
    return value.starts_with("*.");
}

// "*.sav" -> '*.[sS][aA][vV]': results files named in capitals too.
std::string anyCaseGlob(std::string_view glob) {
    std::string out = "'*.";
    for (char c : glob.substr(2)) {
        if (c >= 'a' && c <= 'z')
            out += std::string("[") + c + char(c - 'a' + 'A') + "]";
        else
            out += c;
    }
    return out + "'";
}

std::string words(std::string_view alternatives) {
    std::string out;
    for (std::string_view w : split(alternatives, '|')) {
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

// The completion of a value or operand of kind `value`; empty for free text.
std::string completeValue(std::string_view value) {
    if (value.find('|') != std::string_view::npos)
        return "COMPREPLY=($(compgen -W \"" + words(value) + "\" -- \"$cur\"))";
    if (isGlob(value)) return "_frostwick_cli_files " + anyCaseGlob(value);
    if (value == "FILE") return "_frostwick_cli_files";
    if (value == "DIR") return "_frostwick_cli_dirs";
    if (value == "PORT") return "_frostwick_cli_port";
    if (value == "DEVICE") return "_frostwick_cli_serial";
    return {};
}

constexpr std::string_view CompletionHead =
    R"(# bash completion for frostwick-cli, written by frostwick-cli --completion
_frostwick_cli_files() {
    local IFS=$'\n'
    if [ $# -gt 0 ]; then
        COMPREPLY=($(compgen -f -X "!$1" -- "$cur") $(compgen -d -- "$cur"))
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
    compopt -o filenames 2>/dev/null
}
_frostwick_cli_dirs() {
    local IFS=$'\n'
    COMPREPLY=($(compgen -d -- "$cur"))
    compopt -o filenames 2>/dev/null
}
_frostwick_cli_serial() {
    COMPREPLY=($(compgen -W "1 2 3 4" -- "$cur"))
    local dev
    for dev in /dev/ttyUSB* /dev/ttyACM* /dev/ttyS*; do
        [ -e "$dev" ] && [[ $dev == "$cur"* ]] && COMPREPLY+=("$dev")
    done
}
_frostwick_cli_port() {
    _frostwick_cli_serial
    COMPREPLY+=($(compgen -W "sim sim: usb usb:0" -- "$cur"))
    if [[ $cur == sim:* ]]; then
        local files
        files=$(compgen -f -X '!*.json' -- "${cur#sim:}")
        COMPREPLY=($(printf 'sim:%s\n' $files))
        compopt -o nospace 2>/dev/null
    elif [ "$cur" = sim: ] || [ "$cur" = "" ]; then
        compopt -o nospace 2>/dev/null
    fi
}
# True when one of the words (blank-separated) is on the command line after the command.
_frostwick_cli_has() {
    local i w
    for ((i = 2; i < COMP_CWORD; i++)); do
        for w in $1; do [ "${COMP_WORDS[i]}" = "$w" ] && return 0; done
    done
    return 1
}
_frostwick_cli() {
    local cur prev options=""
    COMPREPLY=()
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
)";

} // namespace

void printManual(std::ostream& to) {
    to << ".TH FROSTWICK\\-CLI 1 " << kReleaseDate << " \"Frostwick " << kVersion
       << "\" \"User Commands\"\n"
       << ManualHead;
    for (const VerbHelp& v : verbHelps()) {
        to << ".SS " << v.name << '\n'
           << "\\fBfrostwick\\-cli " << roffText(v.name) << "\\fR "
           << roffArguments(collapseBlanks(v.synopsis)) << "\n.PP\n";
        writeBlocks(to, v.text);
        if (v.name == "export" || v.name == "convert")
            to << ".PP\nThe export options (below) apply.\n";
        if (v.takesPort) to << ".PP\nThe log options and the ports are below.\n";
        writeExample(to, v.examples);
    }
    to << ".SH EXPORT OPTIONS\n";
    writeBlocks(to, ExportOptionsHelp);
    to << ".SH LOG OPTIONS\n";
    writeBlocks(to, LogOptionsHelp);
    to << ".SH PORTS\n";
    writeBlocks(to, PortFormsHelp);
    to << ManualTail;
}

void printCompletion(std::ostream& to) {
    std::string verbs;
    for (const VerbHelp& v : verbHelps())
        verbs += std::string(v.name) + ' ';
    to << CompletionHead;
    to << "    if [ \"$COMP_CWORD\" -le 1 ]; then\n"
       << "        COMPREPLY=($(compgen -W \"" << verbs << "help --help --version\" -- \"$cur\"))\n"
       << "        return\n    fi\n"
       << "    case ${COMP_WORDS[1]} in\n";
    for (const VerbHelp& v : verbHelps()) {
        const std::vector<Option> options = parseOptions(v.options);
        to << "    " << v.name << ")\n        case $prev in\n";
        std::string freeText;
        for (const Option& o : options) {
            if (o.value.empty()) continue;
            const std::string complete = completeValue(o.value);
            if (complete.empty()) {
                if (!freeText.empty()) freeText += " | ";
                freeText += o.name;
            } else
                to << "            " << o.name << ") " << complete << "; return ;;\n";
        }
        if (!freeText.empty()) to << "            " << freeText << ") return ;;\n";
        to << "        esac\n        options=\"";
        for (const Option& o : options)
            to << o.name << ' ';
        to << "--help\"\n";
        // Operands: a sub-command's words until one is given, then the files it takes.
        const std::vector<std::string_view> operands = split(v.operands, ' ');
        if (!operands.empty()) {
            to << "        if [[ $cur != -* ]]; then\n";
            std::string_view files = operands.back();
            if (operands.front().find('|') != std::string_view::npos) {
                to << "            if ! _frostwick_cli_has \"" << words(operands.front())
                   << "\"; then " << completeValue(operands.front()) << "; return; fi\n";
                if (operands.size() == 1) files = {};
            }
            if (!files.empty()) to << "            " << completeValue(files) << '\n';
            to << "            return\n        fi\n";
        }
        to << "        ;;\n";
    }
    to << "    help | --help | -h)\n"
       << "        COMPREPLY=($(compgen -W \"" << verbs << "\" -- \"$cur\"))\n"
       << "        return ;;\n"
       << "    *) return ;;\n"
       << "    esac\n"
       << "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
       << "}\n"
       << "complete -F _frostwick_cli frostwick-cli\n";
}

} // namespace fw::cli
