/*
 * Holds the built-in help pages as arrays of lines, one array per topic, plus a table giving each
 * topic name with its lines and count. Each entry is one help line, and an empty string is a blank
 * line. Adjacent literals join into one long entry that the formatter wraps. Leading spaces mark
 * an indented example line; HelpFormatter::verbatim turns them into indent, and in HTML indented
 * lines of most kinds go into a <pre> block. Runs of spaces inside an entry, such as before the
 * trailing comments in the examples, stay as written unless a text line break falls there. No
 * entry uses the "!!!" link mark.
 */
#include "malvor/witness/general/HelpPages.h"

namespace {

// The usage page covers running a script file, giving code after a hyphen, and asking for help
// topics. The placeholders in angle brackets are plain text, and in HTML they are escaped unless
// the line is sent as markup.
const char* const usageLines[] = {
    "To run a script file:",
    "",
    "    malvor script.scrivance [parameters] [variables]",
    "",
    "If you provide any script parameters, they will be assigned to the variables $1, $2, etc, "
        "and the entire set of parameters will also be stored in the variable $* as a list.",
    "",
    "To set variables from the commandline, use arguments in the form var=value, which will be "
        "assigned before the script is run.",
    "",
    "If you want to write your script directly on the commandline, use:",
    "",
    "    malvor - <code>",
    "",
    "This code is in the exact same format as a .scrivance script file, except you put it "
        "directly on the commandline after a hyphen.",
    "",
    "To display help pages:",
    "",
    "    malvor -h <topics>",
    "",
    "Run Malvor without any arguments for a list of the available pages.",
};

// The variables page covers type conversion, variables taken from the environment and the
// commandline, and list syntax. It also covers positional parameters, the $_ variable and
// per-parameter defaults. Its two indented three-line examples show the same script with and
// without $_, separated by one plain line.
const char* const variablesLines[] = {
    "Malvor uses variables as inputs and outputs for the witness functions, for holding LUM "
        "data, and as flags for controlling things like the amount of debug output. It supports a "
        "number of different data types (integer, float, bool, string, LUM, and lists of any of "
        "these types), but you won't generally need to worry about this because it automatically "
        "converts types as required, so for instance the strings 'yes', 'y', 'on', or 'true', or "
        "the number 0, can be passed to a routine that is expecting a bool parameter.",
    "",
    "At startup, any environment variables starting with MALVOR will be imported as variables. "
        "If you want to globally enable verbose output, you could set 'MALVOR_msg=verbose' in your "
        "environment, which would cause the variable 'msg' to be initialised to 'verbose'.",
    "",
    "After the environment has been parsed, additional variables are set from any commandline "
        "options in the form var=value. And variables can of course be modified at any point while "
        "a scrivance script is running.",
    "",
    "List variables are initialised from comma separated strings enclosed in square braces, "
        "eg. '$exclude=[track,grass]'",
    "",
    "The string variables $1, $2, etc, are initialised from whatever commandline arguments are "
        "found after the script filename, and the list variable $* is set to the complete set of "
        "script parameters.",
    "",
    "The special variable $_ can be used to save typing when writing your scripts. If you call "
        "a witness function but don't assign the return value to anything, it will automatically "
        "be stored in $_, and if you call another witness with arguments of the wrong type, $_ "
        "will be magically inserted as the first argument. This allows scripts such as:",
    "",
    "    $lum = LoadLUM($input_filename)",
    "    TesselatePatches($lum, $steps)",
    "    SaveLUM($lum, $output_filename)",
    "",
    "to be written as:",
    "",
    "    LoadLUM($input_filename)",
    "    TesselatePatches($steps)",
    "    SaveLUM($output_filename)",
    "",
    "This concept will be familiar to anyone used to Perl coding.",
    "",
    "Default values for optional witness parameters can be overridden by setting a variable "
        "named <Witness>_<Parameter>. For example if a witness called TesselatePatches had a Steps "
        "parameter which defaulted to 1, you could globally change this by setting "
        "TesselatePatches_Steps=6. Calls that explicitly pass a parameter value will take "
        "precedence over this variable, though.",
};

// The messages page covers sections, the msg and msg_<section> variables, and their accepted
// values. Each of the three value lines is its own entry, so they print as separate lines rather
// than one wrapped paragraph. The closing example is two indented lines.
const char* const messagesLines[] = {
    "Malvor sends debug output messages to the screen, and if you set a variable called log, "
        "also to that file. You can control what things get printed by setting the variables "
        "described below.",
    "",
    "Every message is assigned to an output section, with the section name usually being taken "
        "from whatever witness is currently active, and has an associated verbosity level. Calls "
        "to the msg() function produce normal output, and msg2() creates verbose-only messages",
    "",
    "By default, only non-verbose messages are displayed. You can change this by setting a "
        "variable called 'msg_<section>', or globally for all sections by setting the 'msg' "
        "variable. If both are set, individual section settings take precedence over the global "
        "options.",
    "",
    "To disable all messages, specify 'no', 'off', or 'n'.",
    "To select only normal messages, specify 'yes', 'on', or 'y'.",
    "To select verbose output, specify 'verbose' or 'v'.",
    "",
    "For example, if you wanted nothing to be printed except all the output from a witness "
        "called TesselatePatches, you could set:",
    "",
    "    msg=off",
    "    msg_TesselatePatches=verbose",
};

// The scrivances page covers layout, comments, include, a grammar and examples. The grammar has
// one indented rule per entry, with blank entries between them, so each rule prints on its own
// line. Its angle brackets, square braces and quote marks print as written in text mode and are
// escaped in HTML. The doubled backslash in the ident rule is a single backslash once the literal
// is compiled.
const char* const scrivancesLines[] = {
    "Malvor script files (scrivances) can be written as text files, or directly on the "
        "commandline after a hyphen. The layout is freeform, with tokens separated by any "
        "whitespace characters. Scripts are case sensitive.",
    "",
    "Comments begin with # or //, and continue to the end of the line. If you use a Unix "
        "shell, this allows scrivance scripts to be made directly executable by putting '#! "
        "malvor' as the first line of the script.",
    "",
    "To include one script inside another, write 'include filename.scrivance'.",
    "",
    "A script consists of a list of statements, which are executed in order. The formal syntax "
        "is:",
    "",
    "    <statement> ::= [ $<ident> = ] <value> [ ; ]",
    "",
    "    <value> ::= <constant> | <variable> | <list> | <witness>",
    "",
    "    <constant> ::= bareword | 'quoted string' | \"quoted string\" | 1.23",
    "",
    "    <variable> ::= $<ident>",
    "",
    "    <list> ::= '[' [ <value> { , <value> } ] ']'",
    "",
    "    <witness> ::= <ident> '(' <params> ')' [ <nested_code> ]",
    "",
    "    <params> ::= <anon_params> [ , <name_params> ] | [ <name_params> ]",
    "",
    "    <anon_params> ::= <value> { , <value> }",
    "",
    "    <name_params> ::= <ident> = <value> { , <ident> = <value> }",
    "",
    "    <nested_code> ::= '{' { <statement> } '}'",
    "",
    "    <ident> ::= [0-9A-Za-z_-.:/\\]+ | <any single character>",
    "",
    "When evaluating a statement, if no explicit assignment is specified but the statement "
        "produces a non-void result, this will be assigned to the magic $_ variable.",
    "",
    "When calling a witness, the contents of the $_ variable will automatically be passed as "
        "the first argument, unless you explicitly provide an initial argument of the correct type.",
    "",
    "Examples:",
    "",
    "    $text = 'hello, world!'",
    "",
    "    $result = func($arg1, $arg2);",
    "",
    "    $result = func(arg2=$arg2)    // will use default value for arg1",
    "",
    "    $list = [ 1, 2, 3, $var, 4, func($a, $b, 42) ]",
    "",
    "    LoadLUM($filename);    // assigns to $_",
    "",
    "    SaveLUM($filename);    // automatically passes $_ as first argument",
    "",
    "    ifeq ($text, 'hello, world!') {",
    "        msg(hahaha);",
    "    }",
};

}  // namespace

// Each page's line count comes from std::size of its array, so lines can be added or removed
// without touching a count. The table's length is helpPageCount, so a fifth page needs that count
// raised or the initializer does not compile.
const HelpPage helpPages[helpPageCount] = {
    {"usage", usageLines, std::size(usageLines)},
    {"variables", variablesLines, std::size(variablesLines)},
    {"messages", messagesLines, std::size(messagesLines)},
    {"scrivances", scrivancesLines, std::size(scrivancesLines)},
};
