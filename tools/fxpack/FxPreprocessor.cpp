// The effect files' preprocessor subset (see the header).
#include "tools/fxpack/FxPreprocessor.h"

#include "tools/fxpack/FxLexer.h"

#include <cctype>
#include <cstdio>
#include <algorithm>
#include <map>

namespace
{
// ProcessFile removes these three bytes from the start of each file, main or included. Left in
// place, they would stand before a '#' on the first line and keep it from being taken as a
// directive.
const char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

// '\n' is left out because callers work on text already cut into single lines.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

size_t SkipSpace(const std::string& text, size_t at)
{
    while (at < text.size() && IsSpace(text[at]))
        ++at;
    return at;
}

// Returns at itself when no name starts there, so callers detect a missing name by end == start.
size_t NameEnd(const std::string& text, size_t at)
{
    if (at >= text.size() || !IsNameStart(text[at]))
        return at;
    while (at < text.size() && IsNameChar(text[at]))
        ++at;
    return at;
}

// Blank text gives "": first reaches the end, so the loop does not run and the substring is empty.
std::string Trimmed(const std::string& text)
{
    size_t first = SkipSpace(text, 0);
    size_t last = text.size();
    while (last > first && IsSpace(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// A colon as second character counts as a drive, so "c:x.fxh" is also used as written and not
// joined to the including file's folder.
bool IsAbsolutePath(const std::string& path)
{
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
           (path.size() > 1 && path[1] == ':');
}

// The folder part of a path, with its separator: "" for a bare name.
std::string FolderOf(const std::string& path)
{
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::string TooLargeText()
{
    return "expected the source with its includes and macros to come to at most " +
           std::to_string(kMaxFxSourceBytes) + " bytes";
}

// The text is kept unexpanded and trimmed. Expansion happens where the macro is used, so a macro
// may name another that is defined after it. File and line serve the message about a conflicting
// definition.
struct Macro
{
    std::string text;
    int file = 0;
    int line = 0;
};

// One open #ifdef or #ifndef. The condition already accounts for the keyword: for #ifndef it is
// true when the name is not defined.
struct Conditional
{
    std::string keyword; // "ifdef" or "ifndef"
    int file = 0;
    int line = 0;
    // Taken once, when the conditional opens. Inside a skipped block it is false, which keeps both
    // branches off whatever the condition says.
    bool parentActive = true;
    bool condition = false;
    bool seenElse = false;

    // For #ifndef A with A defined, condition is false: the first branch is skipped, and after
    // #else the negation turns output on.
    bool Active() const { return parentActive && (seenElse ? !condition : condition); }
};

// Run reads the main file and hands it to ProcessFile, which goes line by line: a '#' line goes to
// Directive, any other through Scan and then Emit. Include calls ProcessFile again for the nested
// file, so macros and counters are shared and a macro defined in an included file stays known to
// its includer. Nothing resets this state, so an object serves one Run.
class CPreprocessor
{
public:
    CPreprocessor(IFxFileReader& reader, PreprocessedEffect& effect)
        : reader(reader), effect(effect)
    {
    }

    bool Run(const std::string& path, std::string& message);

private:
    bool ProcessFile(int file, const std::string& source, int depth);
    bool Directive(int file, int line, const std::string& body, int depth);
    bool Include(int file, int line, const std::string& rest, int depth);
    bool Define(int file, int line, const std::string& rest);
    bool NameOnly(int file, int line, const std::string& keyword, const std::string& rest,
                  std::string& name);
    bool EndOfDirective(int file, int line, const std::string& keyword, const std::string& rest);
    // Appends text to out with every macro name outside comments expanded
    // (when expand is set); inComment carries a /* */ comment on. False with
    // scanProblem when the expansion grows too large or too deep.
    bool Scan(const std::string& text, bool& inComment, std::string& out, bool expand, int nesting);
    // Adds exactly one output line and one origin, so origins[i] always describes output line i +
    // 1. Where depends on this pairing, so text must not be added to effect.text any other way.
    bool Emit(int file, int line, const std::string& text);
    // Whether out, with the output so far when it is bound for it, is past kMaxFxSourceBytes.
    bool TooLarge(const std::string& out, bool expand) const;
    // Looking at the innermost conditional is enough, since its parentActive already sums up those
    // around it.
    bool Active() const { return conditionals.empty() || conditionals.back().Active(); }
    bool Fail(int file, int line, const std::string& text);

    // Both references belong to the caller and must outlive this object.
    IFxFileReader& reader;
    PreprocessedEffect& effect;
    std::map<std::string, Macro> macros;
    std::vector<std::string> expanding; // the macros being expanded, innermost last
    std::vector<Conditional> conditionals;
    std::string failure;
    std::string scanProblem; // why Scan stopped
    // Counts includes over the whole run, not the depth, so many shallow includes are bounded too.
    int includes = 0;
};

// Always returns false so that callers can return its result directly. The file index must already
// be in effect.files, which is why paths are added before ProcessFile starts on their text.
bool CPreprocessor::Fail(int file, int line, const std::string& text)
{
    failure = effect.files[static_cast<size_t>(file)] + ":" + std::to_string(line) + ": " + text;
    return false;
}

bool CPreprocessor::Run(const std::string& path, std::string& message)
{
    std::string source;
    const FxReadResult read = reader.Read(path, source);
    if (read != FxReadResult::Read)
    {
        // Written straight to message, as Fail needs an entry in effect.files and there is none
        // yet.
        message = path + ": expected a readable effect source file";
        if (read == FxReadResult::TooLarge)
            message += " of at most " + std::to_string(kMaxFxSourceBytes) + " bytes";
        return false;
    }
    effect.files.push_back(path);
    if (ProcessFile(0, source, 0))
        return true;
    message = failure;
    return false;
}

bool CPreprocessor::Emit(int file, int line, const std::string& text)
{
    // The extra 1 is the line feed added below. Checking before appending keeps the output within
    // the bound even on failure.
    if (effect.text.size() + text.size() + 1 > kMaxFxSourceBytes)
        return Fail(file, line, TooLargeText());
    effect.text += text;
    effect.text += '\n';
    effect.origins.push_back(FxLineOrigin{file, line});
    return true;
}

bool CPreprocessor::ProcessFile(int file, const std::string& source, int depth)
{
    std::string text = WithLineFeeds(source);
    if (text.compare(0, 3, kUtf8ByteOrderMark) == 0)
        text.erase(0, 3);

    // Conditionals open at entry belong to the including files; only those added beyond this count
    // must be closed here.
    const size_t outerConditionals = conditionals.size();
    bool inComment = false;
    int commentLine = 0;
    int line = 0;
    // A line feed at the end of the file adds no empty line: "a\n" is one line and an empty file
    // has none. A last line without one is still handled.
    for (size_t start = 0; start < text.size();)
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string lineText = text.substr(start, end - start);
        start = end + 1;
        ++line;

        const size_t first = SkipSpace(lineText, 0);
        // Scan changes inComment, so the state at the start of the line is kept to tell a newly
        // opened comment from one carried over. A '#' inside a carried comment is plain comment
        // text.
        const bool commentBefore = inComment;
        if (!inComment && first < lineText.size() && lineText[first] == '#')
        {
            // Comments in a directive end where they start (or with the line).
            std::string body;
            // Without expansion, names stay as written: #ifdef and #undef need the macro's name,
            // not its text. The scan is still needed to learn whether a comment opens here and
            // runs on to the next line.
            if (!Scan(lineText.substr(first + 1), inComment, body, false, 0))
                return Fail(file, line, scanProblem);
            const size_t comment = body.find("//");
            if (comment != std::string::npos)
                body.erase(comment);
            for (size_t open = body.find("/*"); open != std::string::npos; open = body.find("/*"))
            {
                const size_t close = body.find("*/", open + 2);
                body.replace(
                    open, close == std::string::npos ? std::string::npos : close + 2 - open, " ");
            }
            if (!Directive(file, line, body, depth))
                return false;
        }
        else
        {
            std::string expanded;
            // Skipped lines are scanned as well, unexpanded, because a comment opened in one can
            // hide a later #else or #endif. Their text is then dropped, but an empty line is
            // emitted in their place.
            if (!Scan(lineText, inComment, expanded, Active(), 0))
                return Fail(file, line, scanProblem);
            if (!Emit(file, line, Active() ? expanded : std::string()))
                return false;
        }
        if (inComment && !commentBefore)
            commentLine = line;
    }
    // A comment or a conditional never runs on into the file that included this one.
    if (inComment)
        return Fail(file, commentLine, "expected '*/' to close the comment");
    // The count cannot have fallen below the entry value, since Directive lets a file close only
    // its own conditionals. With several left open, the innermost is reported.
    if (conditionals.size() > outerConditionals)
    {
        const Conditional& open = conditionals.back();
        return Fail(file, open.line,
                    "expected #endif to close this #" + open.keyword +
                        " before the end of the file");
    }
    return true;
}

// Copies text to out one token at a time: comment, number, name or single character. Only a name
// can be replaced, by a recursive call that writes the macro's text to the same out, so nested
// macros are resolved in one pass.
bool CPreprocessor::Scan(const std::string& text, bool& inComment, std::string& out, bool expand,
                         int nesting)
{
    size_t at = 0;
    while (at < text.size())
    {
        // Tested before each token, recursive calls included, so macros that multiply each other
        // are stopped early and not after the whole expansion has been built.
        if (TooLarge(out, expand))
        {
            scanProblem = TooLargeText();
            return false;
        }
        const char c = text[at];
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        size_t end = at + 1;
        if (inComment)
        {
            const size_t close = text.find("*/", at);
            end = close == std::string::npos ? text.size() : close + 2;
            inComment = close == std::string::npos;
        }
        else if (c == '/' && next == '/')
        {
            end = text.size();
        }
        else if (c == '/' && next == '*')
        {
            end = at + 2;
            inComment = true;
        }
        else if (IsDigit(c) || (c == '.' && IsDigit(next)))
        {
            // A number keeps its letters: the 'e' of 1e-5 or an 'f' is no name.
            while (end < text.size() && (IsNameChar(text[end]) || text[end] == '.' ||
                                         ((text[end] == '-' || text[end] == '+') &&
                                          (text[end - 1] == 'e' || text[end - 1] == 'E'))))
                ++end;
        }
        else if (IsNameStart(c))
        {
            end = NameEnd(text, at);
            const std::string name = text.substr(at, end - at);
            // When not expanding, the lookup is skipped and the name is copied unchanged.
            const auto macro = expand ? macros.find(name) : macros.end();
            bool inItsOwnExpansion = false;
            // Stops endless recursion. With A defined as B and B as A, the name A leads to B, then
            // to A again, which is already in the list and is copied: the result is "A".
            for (const std::string& outer : expanding)
                inItsOwnExpansion = inItsOwnExpansion || outer == name;
            if (macro != macros.end() && !inItsOwnExpansion)
            {
                // The line itself is scanned at nesting 0, and each macro text one level deeper.
                if (nesting >= kMaxFxMacroNesting)
                {
                    scanProblem = "expected macros nested at most " +
                                  std::to_string(kMaxFxMacroNesting) + " deep";
                    return false;
                }
                expanding.push_back(name);
                // Comments were removed from the macro's text when it was defined, so it starts
                // outside one, and the line's own inComment stays untouched.
                bool noComment = false;
                const bool expanded = Scan(macro->second.text, noComment, out, true, nesting + 1);
                expanding.pop_back();
                if (!expanded)
                    return false;
                // The recursive call has already written the replacement, so the append below must
                // be skipped.
                at = end;
                continue;
            }
        }
        out.append(text, at, end - at);
        at = end;
    }
    // The test in the loop comes before each token, so the last one is checked here.
    if (!TooLarge(out, expand))
        return true;
    scanProblem = TooLargeText();
    return false;
}

bool CPreprocessor::TooLarge(const std::string& out, bool expand) const
{
    // An expanded line is bound for the output: it may not take it past the
    // bound even for a moment, however large the macro it names.
    const size_t written = expand ? effect.text.size() + 1 : 0;
    // The min keeps the unsigned subtraction from wrapping. If the bound were 100 with 60 bytes
    // written, written is 61 and out may hold 39, which just passes the test in Emit: 60 + 39 + 1.
    return out.size() > kMaxFxSourceBytes - std::min(written, kMaxFxSourceBytes);
}

// The conditionals come before the test of Active because they must be followed in skipped blocks
// too, or a nested #endif would close the wrong one. The remaining directives take effect only in
// active text.
bool CPreprocessor::Directive(int file, int line, const std::string& body, int depth)
{
    const size_t keywordStart = SkipSpace(body, 0);
    const size_t keywordEnd = NameEnd(body, keywordStart);
    const std::string keyword = body.substr(keywordStart, keywordEnd - keywordStart);
    const std::string rest = body.substr(keywordEnd);
    // A conditional never spans files: #else and #endif close one of this file.
    const bool openHere = !conditionals.empty() && conditionals.back().file == file;

    if (keyword == "ifdef" || keyword == "ifndef")
    {
        std::string name;
        if (!NameOnly(file, line, keyword, rest, name))
            return false;
        Conditional conditional;
        conditional.keyword = keyword;
        conditional.file = file;
        conditional.line = line;
        // Must be read before the push below, after which Active would answer for this new
        // conditional.
        conditional.parentActive = Active();
        // Both sides are truth values: an undefined name under #ifndef gives false == false, so
        // the branch is taken.
        conditional.condition = (macros.count(name) > 0) == (keyword == "ifdef");
        conditionals.push_back(conditional);
    }
    else if (keyword == "else")
    {
        if (!openHere)
            return Fail(file, line, "expected #ifdef or #ifndef before #else");
        if (conditionals.back().seenElse)
            return Fail(file, line,
                        "expected #endif, found a second #else for the #" +
                            conditionals.back().keyword + " of line " +
                            std::to_string(conditionals.back().line));
        if (!EndOfDirective(file, line, keyword, rest))
            return false;
        conditionals.back().seenElse = true;
    }
    else if (keyword == "endif")
    {
        if (!openHere)
            return Fail(file, line, "expected #ifdef or #ifndef before #endif");
        if (!EndOfDirective(file, line, keyword, rest))
            return false;
        conditionals.pop_back();
    }
    else if (!Active())
    {
        // Skipped lines may hold anything but the conditionals above.
    }
    else if (keyword == "include")
    {
        // The included lines stand in place of the directive's own.
        return Include(file, line, rest, depth);
    }
    else if (keyword == "define")
    {
        if (!Define(file, line, rest))
            return false;
    }
    else if (keyword == "undef")
    {
        std::string name;
        if (!NameOnly(file, line, keyword, rest, name))
            return false;
        macros.erase(name);
    }
    else
    {
        return Fail(file, line,
                    "expected a directive of the effect subset (#include, #define, #undef, "
                    "#ifdef, #ifndef, #else, #endif), found '#" +
                        keyword + "'");
    }
    // Leaves a blank line for the directive, keeping one output line for each source line.
    // #include returns earlier and has none.
    return Emit(file, line, "");
}

// Comments are already gone from rest, so "#endif // X" passes while "#endif X" fails.
bool CPreprocessor::EndOfDirective(int file, int line, const std::string& keyword,
                                   const std::string& rest)
{
    const std::string left = Trimmed(rest);
    if (left.empty())
        return true;
    return Fail(file, line,
                "expected the end of the line after #" + keyword + ", found '" + left + "'");
}

bool CPreprocessor::NameOnly(int file, int line, const std::string& keyword,
                             const std::string& rest, std::string& name)
{
    const size_t start = SkipSpace(rest, 0);
    const size_t end = NameEnd(rest, start);
    if (end == start)
        return Fail(file, line, "expected a macro name after #" + keyword);
    name = rest.substr(start, end - start);
    // The name joins the keyword for the message: "#ifdef A B" reports 'B' found after "#ifdef A".
    return EndOfDirective(file, line, keyword + " " + name, rest.substr(end));
}

bool CPreprocessor::Define(int file, int line, const std::string& rest)
{
    const size_t start = SkipSpace(rest, 0);
    const size_t end = NameEnd(rest, start);
    if (end == start)
        return Fail(file, line, "expected a macro name after #define");
    const std::string name = rest.substr(start, end - start);
    // Only a parenthesis touching the name means arguments: "#define F (1)" is accepted with the
    // text "(1)".
    if (end < rest.size() && rest[end] == '(')
        return Fail(file, line,
                    "expected an object-like macro, found '" + name +
                        "(': macros with arguments are not supported");
    if (end < rest.size() && !IsSpace(rest[end]))
        return Fail(file, line, "expected a space after the macro name '" + name + "'");
    Macro macro;
    // May be empty; the name then expands to nothing, yet counts as defined for #ifdef.
    macro.text = Trimmed(rest.substr(end));
    macro.file = file;
    macro.line = line;
    const auto known = macros.find(name);
    // Repeating a definition with the same trimmed text is allowed, so a file with plain defines
    // can be included twice.
    if (known != macros.end() && known->second.text != macro.text)
        return Fail(file, line,
                    "expected one definition of '" + name + "', found another at " +
                        effect.files[static_cast<size_t>(known->second.file)] + ":" +
                        std::to_string(known->second.line) + " (use #undef first)");
    macros[name] = macro;
    return true;
}

bool CPreprocessor::Include(int file, int line, const std::string& rest, int depth)
{
    const std::string quoted = Trimmed(rest);
    // The size test covers a lone quote. A close of 1 below means an empty name, and anything
    // after the closing quote is refused.
    const size_t close = quoted.size() > 1 ? quoted.find('"', 1) : std::string::npos;
    if (quoted.empty() || quoted[0] != '"' || close == std::string::npos || close == 1 ||
        close + 1 != quoted.size())
        return Fail(file, line, "expected a file name in double quotes after #include");
    const std::string name = quoted.substr(1, close - 1);
    // The main file has depth 0, so files at depth kMaxFxIncludeDepth are still accepted. This
    // ends a file that includes itself.
    if (depth + 1 > kMaxFxIncludeDepth)
        return Fail(file, line,
                    "expected includes nested at most " + std::to_string(kMaxFxIncludeDepth) +
                        " deep, found \"" + name + "\" deeper (does a file include itself?)");
    if (++includes > kMaxFxIncludes)
        return Fail(file, line,
                    "expected at most " + std::to_string(kMaxFxIncludes) +
                        " includes in all, found \"" + name + "\" beyond them");
    // Relative to the including file, not the main one: "lib/b.fxh" in "fx/a.fx" is
    // "fx/lib/b.fxh", and "c.fxh" in that file is "fx/lib/c.fxh".
    const std::string path =
        IsAbsolutePath(name) ? name : FolderOf(effect.files[static_cast<size_t>(file)]) + name;
    std::string source;
    const FxReadResult read = reader.Read(path, source);
    if (read == FxReadResult::TooLarge)
        return Fail(file, line,
                    "expected an included file of at most " + std::to_string(kMaxFxSourceBytes) +
                        " bytes, found \"" + name + "\" larger");
    if (read != FxReadResult::Read)
        return Fail(file, line,
                    "expected a readable file for #include \"" + name + "\", found none at " +
                        path);
    // Added per include, so a file included twice has two entries. Its index goes to ProcessFile
    // and ends up in the line origins.
    effect.files.push_back(path);
    return ProcessFile(static_cast<int>(effect.files.size() - 1), source, depth + 1);
}
} // namespace

FxReadResult CFxDiskReader::Read(const std::string& path, std::string& text)
{
    // Binary mode, so the size from ftell matches the bytes fread delivers, with no line-end
    // translation.
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return FxReadResult::Unreadable;
    FxReadResult result = FxReadResult::Unreadable;
    // A failed seek or ftell gives -1, which passes both size tests below and leaves the result
    // Unreadable.
    long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    if (size > static_cast<long>(kMaxFxSourceBytes))
        result = FxReadResult::TooLarge;
    else if (size >= 0 && std::fseek(file, 0, SEEK_SET) == 0)
    {
        text.resize(static_cast<size_t>(size));
        // An empty file is a successful read; a short read stays Unreadable.
        if (size == 0 || std::fread(&text[0], 1, text.size(), file) == text.size())
            result = FxReadResult::Read;
    }
    std::fclose(file);
    return result;
}

// Turns a line of the preprocessed text, counted from 1, into "file:line" of the source it came
// from.
std::string PreprocessedEffect::Where(int line) const
{
    const std::string mainFile = files.empty() ? std::string() : files[0];
    if (origins.empty())
        return mainFile + ":" + std::to_string(line);
    const size_t index = line < 1 ? 0 : std::min(static_cast<size_t>(line), origins.size()) - 1;
    const FxLineOrigin& origin = origins[index];
    return files[static_cast<size_t>(origin.file)] + ":" + std::to_string(origin.line);
}

bool PreprocessEffectFile(const std::string& path, IFxFileReader& reader,
                          PreprocessedEffect& effect, std::string& message)
{
    // Clears what an earlier call left, since Run only appends. After a failure, effect holds the
    // output up to that point.
    effect = PreprocessedEffect();
    CPreprocessor preprocessor(reader, effect);
    return preprocessor.Run(path, message);
}

bool PreprocessEffectFile(const std::string& path, PreprocessedEffect& effect, std::string& message)
{
    CFxDiskReader reader;
    return PreprocessEffectFile(path, reader, effect, message);
}
