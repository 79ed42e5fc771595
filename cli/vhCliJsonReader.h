#pragma once
// Reading the one JSON form varnholt-cli takes as input: an object whose values are all
// strings, such as the fields given by --fields-json on standard input.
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
};
