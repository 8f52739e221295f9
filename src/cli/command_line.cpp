/*
 * Sorts the words of the command line into a command, its arguments, switches and valued options,
 * and checks numbers of seconds. Parse goes through the words once, from left to right; the first
 * word that is no option names the command and brings in that command's options through the
 * callback. Switches and values are stored under the option's long name, which is what Has and
 * Value look up afterwards. Values stay plain text until ParseSeconds or a command reads them.
 */
#include "command_line.h"

#include <charconv>

namespace cli {

const std::vector<Option>& GlobalOptions() {
    static const std::vector<Option> options = {
        {"manager", 0, "HOST[:PORT]",
         "the manager, at PORT when given, else at the \"Manager Port\" of the settings file "
         "(1710 unless set); else $OVRA_MANAGER, else the window's \"Last Connection\" in "
         "./ovra-queue-manager.ini"},
        {"timeout", 0, "SECONDS",
         "give up on a request the manager has not answered within SECONDS (the transport's "
         "own limits, 5 s an answer, still hold)"},
        {"json", 0, nullptr, "write one JSON document instead of lines of text"},
        {"help", 'h', nullptr, "this text; `ovra-cli COMMAND --help` tells of one command"},
        {"version", 0, nullptr, "the version"},
    };
    return options;
}

namespace {

// A `letter` of 0 selects the search by long name. An option without a short form has shortName 0,
// which a nonzero letter cannot match.
const Option* Find(const std::vector<Option>& options, std::string_view name, char letter) {
    for (const Option& o : options) {
        if ((letter == 0 && name == o.name) || (letter != 0 && letter == o.shortName)) {
            return &o;
        }
    }
    return nullptr;
}

} // namespace

// An option that was not given yields nullopt, while `--manager=` yields an empty string; callers
// can tell the two apart.
std::optional<std::string> CommandLine::Value(std::string_view option) const {
    const auto it = values_.find(std::string(option));
    if (it == values_.end()) {
        return std::nullopt;
    }
    return it->second;
}

Outcome CommandLine::Parse(const std::vector<std::string>& words, CommandOptions commandOptions) {
    std::vector<Option> own;
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A lone "-" is too short to be an option and counts as a plain word.
        const bool isOption = !optionsEnded && word.size() > 1 && word[0] == '-';
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
            continue;
        }
        if (!isOption) {
            if (command_.empty()) {
                bool known = false;
                // Until this call `own` is empty, so a command's own options are found only after
                // its name, while the global ones are accepted on either side of it.
                own = commandOptions(word, known);
                if (!known) {
                    return Outcome::Fail(kUsage, "no command " + word +
                                                     "; `ovra-cli --help` lists the commands");
                }
                command_ = word;
            } else {
                arguments_.push_back(word);
            }
            continue;
        }
        std::string name;
        char letter = 0;
        std::optional<std::string> inlineValue;
        if (word[1] == '-') {
            name = word.substr(2);
            // Splits at the first '=' only, so the value may hold more of them: --name=a=b gives
            // "a=b".
            if (const size_t eq = name.find('='); eq != std::string::npos) {
                inlineValue = name.substr(eq + 1);
                name.resize(eq);
            }
        } else {
            letter = word[1];
            // The rest of a short option's word is its value, so short switches cannot be run
            // together: -hx is refused because --help takes no value.
            if (word.size() > 2) {
                inlineValue = word.substr(2); // -oFILE
            }
        }
        // Global options are searched first, so a command option of the same name or letter would
        // never be reached.
        const Option* option = Find(GlobalOptions(), name, letter);
        if (option == nullptr) {
            option = Find(own, name, letter);
        }
        if (option == nullptr) {
            const std::string where = command_.empty() ? std::string("ovra-cli --help")
                                                       : "ovra-cli " + command_ + " --help";
            return Outcome::Fail(kUsage,
                                 "no option " + word + " here; `" + where + "` lists the options");
        }
        if (option->valueName == nullptr) {
            if (inlineValue) {
                return Outcome::Fail(kUsage, "--" + std::string(option->name) + " takes no value");
            }
            switches_.insert(option->name);
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= words.size()) {
                return Outcome::Fail(kUsage, "--" + std::string(option->name) + " needs a value (" +
                                                 option->valueName + ")");
            }
            // The next word is taken whatever it looks like, even with a leading '-', and the
            // increment keeps the loop from reading it again as an option or argument.
            inlineValue = words[++i];
        }
        // A repeated option overwrites the earlier value: the last one on the line counts.
        values_[option->name] = *inlineValue;
    }
    return Outcome::Ok();
}

std::optional<double> ParseSeconds(std::string_view text, double least) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses trailing text such as "2.5s". Writing !(value >= least) also refuses
    // NaN, for which every ordering comparison is false, and the 86400 limit (a day) refuses
    // infinity.
    if (error != std::errc() || end != text.data() + text.size() || !(value >= least) ||
        value > 86400) {
        return std::nullopt;
    }
    return value;
}

namespace {
// Shared by CheckInterval and Interval, so that what the first lets through the second does not
// replace with the default.
constexpr double kLeastInterval = 0.1;
}

Outcome CheckInterval(const CommandLine& line) {
    if (const auto interval = line.Value("interval");
        interval && !ParseSeconds(*interval, kLeastInterval)) {
        return {kUsage, "--interval takes a number of seconds from 0.1 up to a day"};
    }
    return Outcome::Ok();
}

double Interval(const CommandLine& line, double byDefault) {
    const auto interval = line.Value("interval");
    // The inner fallback matters only for a line that CheckInterval has not passed; a bad value
    // then gives `byDefault`.
    return interval ? ParseSeconds(*interval, kLeastInterval).value_or(byDefault) : byDefault;
}

} // namespace cli
