#!/usr/bin/env bash
# The generated completions of plattero-cli, tried in the shells themselves: option names, the
# values of options that take words, file and folder names. Usage: completions_test.sh FOLDER
set -uo pipefail
export LC_ALL=C
folder=$(realpath "$1")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in" "$work/in/sub folder"
touch "$work/in/a.pdf" "$work/in/B.PDF" "$work/in/notes.txt"
cd "$work/in"

# bash: the words offered for a command line whose last word is being completed.
bash_offers() {
  bash -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _plattero_cli
    ((${#COMPREPLY[@]})) && printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$folder/plattero-cli" "$@"
}
expect_bash() {
  local want=$1; shift
  local got; got=$(bash_offers "$@" | tr '\n' ' ')
  [ "$got" = "$want" ] || fail "bash: plattero-cli $*: got '$got', want '$want'"
}
expect_bash "--mode " plattero-cli --mo
expect_bash "backup " plattero-cli --mode b
expect_bash "backup folder overwrite " plattero-cli --mode ""
expect_bash "backup " plattero-cli --mode = b
expect_bash "bottom-center bottom-left bottom-right " plattero-cli --text x --position bottom
expect_bash "Helvetica Helvetica-Bold Helvetica-BoldOblique Helvetica-Oblique " plattero-cli --font Helv
expect_bash "" plattero-cli --text ""
expect_bash "sub folder " plattero-cli --output s
expect_bash "notes.txt " plattero-cli --profile n
expect_bash "B.PDF a.pdf sub folder " plattero-cli --text x ""

# fish: its own completion of a command line.
if command -v fish >/dev/null; then
  fish_offers() { fish -c "source '$folder/plattero-cli.fish'; complete -C '$1'" | cut -f1 | sort | tr '\n' ' '; }
  expect_fish() {
    local got; got=$(fish_offers "$2")
    [ "$got" = "$1" ] || fail "fish: $2: got '$got', want '$1'"
  }
  expect_fish "--mode " "plattero-cli --mo"
  expect_fish "backup folder overwrite " "plattero-cli --mode "
  expect_fish "center-left center-right " "plattero-cli --position center-"
  expect_fish "notes.txt " "plattero-cli --password-file n"
else
  fail "fish is not installed (scripts/install-deps.sh installs it)"
fi

# zsh: the script is read without errors and defines the completion (completing needs a terminal).
if command -v zsh >/dev/null; then
  zsh -n "$folder/_plattero-cli" || fail "zsh: syntax"
  head -1 "$folder/_plattero-cli" | grep -qx '#compdef plattero-cli' || fail "zsh: no #compdef line"
  grep -q -- "'--mode=\[" "$folder/_plattero-cli" || fail "zsh: --mode is not completed"
else
  fail "zsh is not installed (scripts/install-deps.sh installs it)"
fi

[ "$failures" -eq 0 ] && echo "all completions as expected"
exit $((failures > 0))
