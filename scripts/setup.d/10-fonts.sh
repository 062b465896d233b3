#!/usr/bin/env bash
# Fetches the UI fonts (Alexandria, IBM Plex Sans Arabic, IBM Plex Sans,
# IBM Plex Mono, Material Symbols Outlined) from the npm registry into a cache
# outside the source tree and turns them into the TrueType files that the
# build embeds as Qt resources (packages/t1_ui finds them there).
#
# The npm packages ship WOFF2 split into script subsets; every platform's Qt
# loads TrueType, so each weight's Arabic and Latin subsets are merged into one
# TTF. The icon font is a variable font; Qt 6.4 cannot choose a point on its
# weight axis, so the static instance the theme draws with (weight 300,
# optical size 24, outlined, grade 0) is cut from it here.
#
# Idempotent and quiet when the cache is complete. When the fonts cannot be
# fetched or converted it says so and lets setup go on: the build succeeds
# without them and the font test fails, naming each missing family.
set -euo pipefail

cache="${T1_FONT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tavlo-one-pos/fonts}"
ttf="$cache/ttf"
# Bump when the list below changes, so an old cache is rebuilt.
stamp="$ttf/.complete-v1"
[ -e "$stamp" ] && exit 0

packages=(
  @fontsource/alexandria@5.3.0
  @fontsource/ibm-plex-sans-arabic@5.3.0
  @fontsource/ibm-plex-sans@5.3.0
  @fontsource/ibm-plex-mono@5.3.0
  material-symbols@0.47.5
)

# Debian's interpreter has python3-fonttools and python3-brotli; a python3
# earlier on PATH (pyenv and the like) may not.
py=/usr/bin/python3
[ -x "$py" ] || py=python3
give_up() {
  echo "fonts: $1; building without the UI fonts (the font test will fail)" >&2
  exit 0
}

if ! "$py" -c 'import fontTools, brotli' 2>/dev/null; then
  give_up "python3-fonttools and python3-brotli are needed (scripts/setup installs them)"
fi
command -v npm >/dev/null 2>&1 || give_up "npm is not installed"

echo "fonts: fetching UI fonts into $cache"
mkdir -p "$cache/npm" "$ttf"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

rm -f "$cache"/npm/*.tgz
(cd "$cache/npm" && npm pack --silent --pack-destination "$cache/npm" "${packages[@]}" >/dev/null) ||
  give_up "npm could not fetch ${packages[*]}"
for tgz in "$cache"/npm/*.tgz; do
  name="$(basename "$tgz" .tgz)"
  mkdir -p "$work/$name"
  tar xzf "$tgz" -C "$work/$name" || give_up "cannot unpack $tgz"
done

"$py" - "$work" "$ttf" <<'EOF' || give_up "converting the fonts failed"
import sys, os, glob
from fontTools.ttLib import TTFont
from fontTools.merge import Merger
from fontTools.varLib import instancer

work, out = sys.argv[1], sys.argv[2]

def pkg(prefix):
    found = glob.glob(os.path.join(work, prefix + "*", "package"))
    if not found:
        sys.exit("fonts: package %s missing" % prefix)
    return found[0]

def merged(target, sources):
    plain = []
    for i, src in enumerate(sources):
        f = TTFont(src)
        f.flavor = None
        p = os.path.join(work, "part%d.ttf" % i)
        f.save(p)
        plain.append(p)
    font = Merger().merge(plain) if len(plain) > 1 else TTFont(plain[0])
    font.save(os.path.join(out, target))

sets = [
    # (package, file stem, family file name, weights, subsets)
    ("fontsource-alexandria-", "alexandria", "Alexandria", (300, 400, 600), ("arabic", "latin")),
    ("fontsource-ibm-plex-sans-arabic-", "ibm-plex-sans-arabic", "IBMPlexSansArabic", (400, 500, 600, 700), ("arabic", "latin")),
    ("fontsource-ibm-plex-sans-5", "ibm-plex-sans", "IBMPlexSans", (400, 500, 600, 700), ("latin",)),
    ("fontsource-ibm-plex-mono-", "ibm-plex-mono", "IBMPlexMono", (400,), ("latin",)),
]
for prefix, stem, family, weights, subsets in sets:
    files = os.path.join(pkg(prefix), "files")
    for w in weights:
        srcs = [os.path.join(files, "%s-%s-%d-normal.woff2" % (stem, s, w)) for s in subsets]
        merged("%s-%d.ttf" % (family, w), srcs)

icons = TTFont(os.path.join(pkg("material-symbols-"), "material-symbols-outlined.woff2"))
static = instancer.instantiateVariableFont(icons, {"wght": 300, "opsz": 24, "FILL": 0, "GRAD": 0})
static.flavor = None
static.save(os.path.join(out, "MaterialSymbolsOutlined-300.ttf"))
EOF

touch "$stamp"
echo "fonts: $(ls "$ttf"/*.ttf | wc -l) font files ready"
