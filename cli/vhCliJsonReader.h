#pragma once
// Reading the JSON varnholt-cli takes as input: the fields given by --fields-json on
// standard input (an object whose values are all strings), and the record lines of
// import-json (objects, arrays and strings). No numbers, true, false or null: no input of
// the program has them.
#include <string>
#include <utility>
#include <vector>

class CvhCliJsonReader {
public:
    // The members of the object that sText holds (white space around it allowed), names
    // and values as UTF-8, in the order written; a name written twice appears twice.
    // Raises CvhCliError (exit 1) naming the line and column for text that is not JSON
    // (an escape or a \u surrogate that is not well formed, a control character inside a
    // string, anything after the object) or is not such an object (an empty input, an
    // array, a value that is not a string: "field 'NAME' needs a string value").
    // sWhat names the input in the messages.
    static std::vector<std::pair<std::string, std::string>> StringObject(const std::string& sText,
                                                                         const std::string& sWhat);

    // A reader over sText (which must outlive it) for callers that walk a shape of their
    // own. Every step skips white space first; every failure raises CvhCliError as
    // "bad JSON in <sWhat>: <why> (line L, column C)".
    CvhCliJsonReader(const std::string& sText, const std::string& sWhat);

    // The next character, '\0' at the end.
    char Peek();
    // Takes c when it comes next.
    bool Take(char c);
    // Takes c, or fails with "expected 'c'".
    void Expect(char c);
    // A string in double quotes, decoded to UTF-8; a \u0000 escape is refused (no text of
    // the program holds a zero character).
    std::string String();
    // Fails unless only white space is left.
    void End();
    [[noreturn]] void Fail(const std::string& sWhy) const;

private:
    void SkipBlanks();
    std::string Where() const;
    unsigned Hex4();

    const std::string& m_s;
    const std::string m_sWhat;
    size_t m_i = 0;
};
