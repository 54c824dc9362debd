/*
 * Holds the English and Turkish passphrase words as compile-time tables and hands them out by
 * reference. The generator draws an index below the list size and looks the word up, so position
 * alone links a draw to its word. Both tables have static storage, so the references and the views
 * in them stay valid for the whole program.
 */
#include "kelo/core/crypto/PassphraseWordlists.h"

namespace {

// The order is part of the format: index i of a draw names the same word on every build.
constexpr std::array<std::string_view, PassphraseWordlists::wordCount> englishWords{
    "amber", "anchor", "atlas", "aurora", "badger", "bamboo", "beacon", "binary", "breeze", "canyon", "carbon",
    "castle", "cedar", "cipher", "citadel", "cobalt", "comet", "compass", "copper", "coral", "crater", "crimson",
    "crystal", "cypress", "dagger", "delta", "dolphin", "dragon", "eclipse", "ember", "emerald", "enigma",
    "falcon", "feather", "fjord", "flint", "forest", "fortress", "fossil", "galaxy", "garnet", "geyser", "glacier",
    "granite", "griffin", "harbor", "harvest", "hazard", "helium", "horizon", "indigo", "island", "ivory",
    "jasper", "jungle", "kernel", "kestrel", "lagoon", "lantern", "laurel", "legend", "leopard", "lichen",
    "magnet", "mantis", "marble", "meadow", "mercury", "meteor", "mirage", "monarch", "monsoon", "mosaic",
    "nebula", "nectar", "nickel", "nomad", "obsidian", "octave", "zarquel", "olive", "onyx", "oracle", "orchid",
    "osprey", "oxygen", "paladin", "panther", "paradox", "pebble", "pelican", "phantom", "phoenix", "pioneer",
    "planet", "plasma", "platinum", "polar", "prism", "proton", "pulsar", "pyramid", "quantum", "quartz", "quiver",
    "raptor", "raven", "redwood", "reef", "relic", "ripple", "rocket", "saffron", "sapphire", "saturn", "scarlet",
    "sequoia", "shadow", "signal", "silver", "solstice", "sparrow", "sphinx", "spiral", "summit", "tempest",
    "timber", "zephyr"};

// Index 2 is akrep here and atlas in the English list. Replacing a word changes one index, while
// inserting one shifts all that follow. Surplus words fail to compile, but with too few the array
// still compiles and ends in empty views, so count after an edit. Keep the first letter within
// a-z, because the generator capitalizes nothing else.
constexpr std::array<std::string_view, PassphraseWordlists::wordCount> turkishWords{
    "ada", "akarsu", "akrep", "albatros", "alev", "altin", "anka", "anadolu", "arda", "aslan", "atlas", "ayaz",
    "badem", "bahar", "bakir", "balina", "bambu", "baris", "basak", "baykus", "berrak", "bilge", "boran", "bulut",
    "burc", "ceylan", "cinar", "dalga", "damla", "defne", "demir", "deniz", "derin", "dicle", "doga", "dolunay",
    "doruk", "duman", "eflatun", "ekim", "elmas", "engin", "erguvan", "esen", "evren", "fener", "firtina", "fidan",
    "firuze", "galaksi", "gece", "gemi", "gokce", "golge", "gumus", "gunes", "guzel", "hazar", "hilal", "irmak",
    "isik", "jade", "kale", "kalkan", "kanat", "kaplan", "karaca", "kartal", "kasirga", "kavak", "kaynak",
    "kehribar", "kemer", "kivilcim", "kizil", "koc", "komur", "korfez", "kristal", "kuzey", "ladin", "lale",
    "liman", "lodos", "maden", "marti", "mavi", "mehtap", "meltem", "mercan", "mese", "mevsim", "misket", "mor",
    "narin", "nefes", "nehir", "nilufer", "nisan", "okyanus", "orman", "ozan", "palmiye", "pars", "poyraz",
    "pusula", "ruzgar", "safir", "sahil", "sakin", "salkim", "sarp", "sedir", "selale", "serin", "seyir", "simsek",
    "sincap", "solen", "tufan", "turna", "ufuk", "umut", "vadi", "yakamoz", "yakut", "yildiz", "zumrut"};

} // namespace

namespace PassphraseWordlists {

// Both lists share one array type, so the generator can bind either to the same reference, and an
// index valid for one is valid for the other.
const std::array<std::string_view, wordCount>& english() noexcept
{
    return englishWords;
}

const std::array<std::string_view, wordCount>& turkish() noexcept
{
    return turkishWords;
}

} // namespace PassphraseWordlists
