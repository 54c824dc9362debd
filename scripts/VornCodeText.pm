package VornCodeText;
# Reads a C or C++ file as the compiler does before it sees tokens, for the checks in this folder: a backslash at a
# line's end joins the next line, and every comment becomes one space. Strings and character literals stay whole, or
# become quotes around spaces with `blank_strings`, so that text inside them matches nothing. A header name in an
# include directive is always kept whole. A raw string may run over several lines: its later lines become spaces, so
# that neither a `/*` nor a `#include` inside it counts. A byte-order mark at the file's start is dropped.
use strict;
use warnings;
use Exporter 'import';
our @EXPORT_OK = qw(logical_lines joined_text line_at);

# [first physical line, text] for each logical line of the file.
sub logical_lines {
    my ($file, %options) = @_;
    my $blank = $options{blank_strings};
    open(my $in, "<", $file) or die "cannot read $file\n";
    my @physical = do { local $/ = "\n"; <$in> };
    close $in;

    my @lines;
    my $start = 0;
    my $text = "";
    for my $n (0 .. $#physical) {
        my $line = $physical[$n];
        $start = $n + 1 if $text eq "";
        $line =~ s/\r?\n\z//;
        if ($line =~ s/\\[ \t]*\z//) {
            $text .= $line;
            next;
        }
        push @lines, [$start, $text . $line];
        $text = "";
    }
    push @lines, [$start, $text] if $text ne "";

    # The compiler skips a byte-order mark at the file's start: a directive right after it is still one.
    $lines[0][1] =~ s/\A\xEF\xBB\xBF// if @lines;

    my $inComment = 0;
    # The closing `)delim"` of a raw string still open at a line's end: its lines run on until that.
    my $rawEnd;
    my @plain;
    for my $entry (@lines) {
        my ($number, $line) = @$entry;
        my $plain = "";
        my $i = 0;
        my $length = length $line;
        while ($i < $length) {
            if (defined $rawEnd) {
                # Inside a raw string nothing is a comment, a quote or a directive; its text is kept as spaces.
                my $end = index($line, $rawEnd, $i);
                my $stop = $end < 0 ? $length : $end + length $rawEnd;
                $plain .= " " x ($stop - $i);
                $plain .= "\"" if $end >= 0;
                $i = $stop;
                undef $rawEnd if $end >= 0;
                next;
            }
            if ($inComment) {
                my $end = index($line, "*/", $i);
                if ($end < 0) { $i = $length; last; }
                $i = $end + 2;
                $inComment = 0;
                $plain .= " ";
                next;
            }
            my $rest = substr($line, $i);
            if ($rest =~ m{\A/\*}) { $inComment = 1; $i += 2; next; }
            if ($rest =~ m{\A//}) { last; }
            # A header name in a directive may hold // or /* (kelo//app/...); it is taken whole.
            if ($plain =~ m{\A\s*(?:#|%:)\s*(?:include|include_next|import)\s*\z} && $rest =~ m{\A(<[^>]*>|"[^"]*")}) {
                $plain .= $1; $i += length $1; next;
            }
            my $literal;
            if ($rest =~ m{\A(R"([^(\s\\]{0,16})\(.*?\)\2")}) {
                $literal = $1;
            } elsif ($plain !~ m{[A-Za-z0-9_]\z} && $rest =~ m{\A((?:u8|u|U|L)?R"([^()\s\\"]{0,16})\()}) {
                # A raw string that ends on a later line.
                $plain .= $blank ? "\"" . (" " x (length($1) - 1)) : $1;
                $i += length $1;
                $rawEnd = ")$2\"";
                next;
            } elsif ($rest =~ m{\A("(?:[^"\\]|\\.)*"?)}) {
                $literal = $1;
            } elsif ($rest =~ m{\A(\x27(?:[^\x27\\]|\\.)*\x27?)} && $plain !~ m{[A-Za-z0-9_]\z}) {
                $literal = $1;
            }
            if (defined $literal) {
                $i += length $literal;
                if ($blank) {
                    my $quote = $literal =~ /\A\x27/ ? "\x27" : "\"";
                    $literal = $quote . (" " x (length($literal) - 1));
                }
                $plain .= $literal;
                next;
            }
            $plain .= substr($line, $i, 1);
            $i += 1;
        }
        push @plain, [$number, $plain];
    }
    return @plain;
}

# The whole file as one text of its logical lines, with where each begins: ($text, [[offset, line], ...]). Patterns
# that span lines (`std::` at one line's end, `thread` on the next) match in it.
sub joined_text {
    my @lines = @_;
    my $text = "";
    my @starts;
    for my $entry (@lines) {
        push @starts, [length $text, $entry->[0]];
        $text .= $entry->[1] . "\n";
    }
    return ($text, \@starts);
}

# The physical line of an offset in a joined text.
sub line_at {
    my ($starts, $offset) = @_;
    my ($low, $high) = (0, $#$starts);
    while ($low < $high) {
        my $middle = int(($low + $high + 1) / 2);
        if ($starts->[$middle][0] <= $offset) { $low = $middle; } else { $high = $middle - 1; }
    }
    return $starts->[$low][1];
}

1;
