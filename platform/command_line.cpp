// The command line split as bytes, with the same rules as the option parser that checks it.
#include "platform/command_line.h"

#include <algorithm>
#include <iterator>

namespace kit {

namespace {

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// Index 0 is skipped. For example, with valueOptions {"o"}, "-o=x" and "--o x" both give the
// option "o" with value "x". A value option that is last, with no next argument, is dropped
// entirely: it appears in neither list.
ArgumentBytes::ArgumentBytes(int argc, const char* const argv[],
                             const std::vector<std::string>& valueOptions) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--") {
            // Everything after "--" is plain, even arguments that begin with '-'.
            plain.insert(plain.end(), argv + i + 1, argv + argc);
            break;
        }
        // An empty argument or a lone "-" is plain.
        if (argument.size() < 2 || argument.front() != '-') {
            plain.emplace_back(argument);
            continue;
        }
        // One or two dashes are stripped, so "---x" gives the name "-x".
        const std::string_view option = argument.substr(argument[1] == '-' ? 2 : 1);
        const std::size_t equals = option.find('=');
        std::string name(option.substr(0, equals));
        // Only the part before '=' is matched. So "--flag=1" for an option that takes no value
        // records "flag" and drops "=1".
        const bool takesValue =
            std::find(valueOptions.begin(), valueOptions.end(), name) != valueOptions.end();
        if (!takesValue) {
            given.push_back({std::move(name), std::nullopt});
        } else if (equals != std::string_view::npos) {
            given.push_back({std::move(name), std::string(option.substr(equals + 1))});
        } else if (i + 1 < argc) {
            // The next argument is taken as the value even when it begins with '-'.
            given.push_back({std::move(name), std::string(argv[++i])});
        }
    }
}

// Later matches overwrite earlier ones, and options without a value are passed over, so the result
// is empty only if no named option carried a value.
std::optional<std::string> ArgumentBytes::lastValue(std::initializer_list<std::string_view> names) const {
    std::optional<std::string> value;
    for (const Option& option : given) {
        if (option.value && isOneOf(option.name, names)) {
            value = option.value;
        }
    }
    return value;
}

std::vector<std::string> ArgumentBytes::values(std::initializer_list<std::string_view> names) const {
    std::vector<std::string> found;
    for (const Option& option : given) {
        if (option.value && isOneOf(option.name, names)) {
            found.push_back(*option.value);
        }
    }
    return found;
}

// Unlike ArgumentBytes, "--display=:0" does not match the list, so no following argument is
// skipped for it.
std::vector<std::string> windowFileArguments(const std::vector<std::string>& arguments) {
    // Qt takes its options out of argv, but these X11 ones stay there with their values.
    constexpr std::string_view kOptionsLeftWithAValue[] = {"display", "geometry", "title", "name"};
    std::vector<std::string> names;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument.front() != '-') {
            names.push_back(arguments[i]);
        } else if (argument == "--") {
            optionsEnded = true;
        } else {
            argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
            if (std::ranges::find(kOptionsLeftWithAValue, argument) != std::end(kOptionsLeftWithAValue)) {
                // If the option is last, i passes the end and the loop stops.
                ++i;
            }
        }
    }
    return names;
}

}  // namespace kit
