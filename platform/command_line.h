// The command line as the bytes the system gave: option values, plain arguments and the window's file names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// argv split the way the kit's parser reads it: "--name" and "-name" are both the option "name"
// (one dash names a word, as Qt's own "-style fusion"), an option that takes a value has it after
// "=" or in the next argument, "--" ends the options, and "-" alone is a plain argument. Every
// value stays the bytes it was, so a file name that is not UTF-8 survives.
class ArgumentBytes {
public:
    struct Option {
        std::string name;                  // without its dashes
        std::optional<std::string> value;  // none for an option that takes no value
    };

    // `valueOptions`: the names of every option that takes a value, each of its names.
    ArgumentBytes(int argc, const char* const argv[], const std::vector<std::string>& valueOptions);

    // The options in the order given, repeats included.
    [[nodiscard]] const std::vector<Option>& options() const { return given; }
    // The arguments that are no option and no option's value, in order.
    [[nodiscard]] const std::vector<std::string>& positional() const { return plain; }
    // The value of the last of the options named by any of `names`, as a parser keeps it.
    [[nodiscard]] std::optional<std::string> lastValue(std::initializer_list<std::string_view> names) const;
    // The values of all options named by any of `names`, in order.
    [[nodiscard]] std::vector<std::string> values(std::initializer_list<std::string_view> names) const;

private:
    std::vector<Option> given;
    std::vector<std::string> plain;
};

// The file names a window is started with: `arguments` is argv once Qt has taken out its own
// options; the program's name is skipped, an argument that begins with '-' is an option (with the
// value of the X11 options that Qt leaves in argv) until "--", after which every argument is a name.
[[nodiscard]] std::vector<std::string> windowFileArguments(const std::vector<std::string>& arguments);

}  // namespace kit
