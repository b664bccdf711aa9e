#!/usr/bin/python3
"""Stamps the same documents with plattero-cli and with the tools people use instead, and writes
the comparison as Markdown. Driven by scripts/benchmark_peers.sh, which installs the tools and
builds the release binaries; run that, not this.

Every measurement is one process started from here: wall time from this side (best of the runs),
peak memory from /usr/bin/time -f %M (the largest of the runs), output growth from the file sizes.
Each run starts from a fresh copy of the document; copying is not timed.
"""

import argparse
import datetime
import os
import platform
import re
import shutil
import subprocess
import sys
import time

# ---------------------------------------------------------------- the tools' own jobs, in a child


def peer_pymupdf(source, target, incremental, picture):
    """PyMuPDF: "Page i of n" and the picture on every page; an incremental save in place, or a
    full save to target."""
    import fitz

    doc = fitz.open(source)
    count = doc.page_count
    picture_xref = 0
    for number, page in enumerate(doc, start=1):
        width, height = page.rect.width, page.rect.height
        page.insert_text((width - 120, height - 6), f"Page {number} of {count}", fontname="helv",
                         fontsize=12, color=(1, 0, 0))
        box = fitz.Rect(0, height - 30, 60, height)
        # The picture is embedded once and referred to from every page, as we do.
        if picture_xref:
            page.insert_image(box, xref=picture_xref)
        else:
            picture_xref = page.insert_image(box, filename=picture)
    if incremental:
        doc.save(source, incremental=True, encryption=fitz.PDF_ENCRYPT_KEEP)
    else:
        doc.save(target)


def peer_pymupdf_watermark(source, target, incremental, logo):
    """PyMuPDF: the watermark row's job, "CONFIDENTIAL" turned 45 degrees at 40 % opacity across the
    middle of every page and the transparent PNG logo (embedded once) at the bottom right."""
    import fitz

    doc = fitz.open(source)
    logo_xref = 0
    for page in doc:
        width, height = page.rect.width, page.rect.height
        centre = fitz.Point(width / 2, height / 2)
        page.insert_text(fitz.Point(centre.x - 250, centre.y + 25), "CONFIDENTIAL", fontname="hebo", fontsize=72,
                         color=(1, 0, 0), fill_opacity=0.4, morph=(centre, fitz.Matrix(45)))
        box = fitz.Rect(width - 100, height - 60, width - 4, height - 4)
        if logo_xref:
            page.insert_image(box, xref=logo_xref)
        else:
            logo_xref = page.insert_image(box, filename=logo)
    if incremental:
        doc.save(source, incremental=True, encryption=fitz.PDF_ENCRYPT_KEEP)
    else:
        doc.save(target)


def peer_pypdf(source, target, stamp):
    """pypdf: the stamp page merged onto every page (pypdf cannot insert text), then written."""
    from pypdf import PdfReader, PdfWriter

    overlay = PdfReader(stamp).pages[0]
    writer = PdfWriter()
    for page in PdfReader(source).pages:
        page.merge_page(overlay)
        writer.add_page(page)
    with open(target, "wb") as out:
        writer.write(out)


# ---------------------------------------------------------------- measuring

GENERATED_SIZES = [10, 100, 1000, 5000]
QUICK_SIZES = [100, 1000]
# Real documents: classic tables and cross-reference streams (the latter are rebuilt by us).
CORPUS = [
    ("chrome-skia-45p.pdf", "table"),
    ("openoffice-55p-shared-resources.pdf", "table"),
    ("big-352p-linearized-cropbox.pdf", "table"),
    ("latex-outline-links.pdf", "stream"),
    ("big-249p-pdfmaker-word-incremental.pdf", "stream"),
]
QUICK_CORPUS = [CORPUS[2], CORPUS[4]]

TIME = "/usr/bin/time"
PYTHON = "/usr/bin/python3"


class Document:
    def __init__(self, name, path, pages, kind):
        self.name, self.path, self.pages, self.kind = name, path, pages, kind


class Tool:
    """A way to stamp a document: the command for (input copy, output path), and whether it
    changes the input in place."""

    def __init__(self, name, command, in_place, stamp_text):
        self.name, self.command, self.in_place = name, command, in_place
        self.stamp_text = stamp_text  # what the last page's text shows when it worked


class Measurement:
    def __init__(self):
        self.seconds = None
        self.cpu = None
        self.peak_kib = None
        self.growth = None
        self.check = ""
        self.error = ""


def run_measured(command, log):
    """Runs command under /usr/bin/time; answers (wall seconds, peak KiB, CPU seconds, exit code)."""
    stats = log + ".time"
    start = time.perf_counter()
    with open(log, "wb") as out:
        code = subprocess.call([TIME, "-f", "measured %M %U %S", "-o", stats] + command, stdout=out,
                               stderr=subprocess.STDOUT)
    seconds = time.perf_counter() - start
    peak = cpu = None
    with open(stats) as f:
        for line in f:
            fields = line.split()
            if len(fields) == 4 and fields[0] == "measured":
                peak, cpu = int(fields[1]), float(fields[2]) + float(fields[3])
    return seconds, peak, cpu, code


def check_output(path, pages, expected_text):
    """qpdf --check, the page count and the stamp on the last page."""
    problems = []
    check = subprocess.run(["qpdf", "--check", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if check.returncode not in (0, 3):
        problems.append("qpdf --check failed")
    elif check.returncode == 3:
        problems.append("qpdf warnings")
    counted = subprocess.run(["qpdf", "--show-npages", path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             text=True)
    if counted.returncode != 0 or counted.stdout.strip() != str(pages):
        problems.append("page count")
    text = subprocess.run(["pdftotext", "-f", str(pages), "-l", str(pages), path, "-"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True, errors="replace").stdout
    expected = expected_text.replace("{n}", str(pages))
    # Turned text comes out a letter or two per line: compared without the spaces as well.
    if expected not in " ".join(text.split()) and "".join(expected.split()) not in "".join(text.split()):
        problems.append("stamp not found")
    return ", ".join(problems) if problems else "ok"


def measure(tool, document, runs, scratch):
    """Best wall time of the runs, largest peak memory, growth and check of the last output."""
    result = Measurement()
    work = os.path.join(scratch, "run")
    for _ in range(runs):
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        source = os.path.join(work, "in.pdf")
        target = os.path.join(work, "out.pdf")
        shutil.copyfile(document.path, source)
        log = os.path.join(work, "log.txt")
        seconds, peak, cpu, code = run_measured(tool.command(source, target), log)
        if code != 0:
            with open(log, errors="replace") as f:
                result.error = f"exit {code}: " + " ".join(f.read().split())[:160]
            return result
        result.seconds = seconds if result.seconds is None else min(result.seconds, seconds)
        if cpu is not None:
            result.cpu = cpu if result.cpu is None else min(result.cpu, cpu)
        if peak is not None:
            result.peak_kib = peak if result.peak_kib is None else max(result.peak_kib, peak)
    written = source if tool.in_place else target
    result.growth = os.path.getsize(written) - os.path.getsize(document.path)
    result.check = check_output(written, document.pages, tool.stamp_text)
    return result


def floor_kib(document, scratch):
    """Peak memory of pdfinfo on the document: what poppler needs to open it."""
    _, peak, _, _ = run_measured(["pdfinfo", document.path], os.path.join(scratch, "pdfinfo.log"))
    return peak


# ---------------------------------------------------------------- the report

def version_of(command, pattern=None):
    try:
        out = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                             timeout=60).stdout
    except (OSError, subprocess.TimeoutExpired):
        return "?"
    if pattern:
        match = re.search(pattern, out)
        return match.group(1) if match else "?"
    return out.strip().splitlines()[0] if out.strip() else "?"


def machine():
    model = "?"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        total = int(f.readline().split()[1]) // 1024
    return {"cores": os.cpu_count(), "model": model, "memory": f"{total / 1024:.0f} GiB",
            "kernel": platform.release()}


def fmt_seconds(value):
    return "—" if value is None else (f"{value:.3f}" if value < 10 else f"{value:.1f}")


def fmt_rate(pages, seconds):
    return "—" if not seconds else f"{pages / seconds:,.0f}"


def fmt_mib(kib):
    return "—" if kib is None else f"{kib / 1024:.1f}"


class Report:
    def __init__(self):
        self.lines = []

    def add(self, text=""):
        self.lines.append(text)

    def table(self, header, rows):
        self.add("| " + " | ".join(header) + " |")
        self.add("|" + "|".join("---" for _ in header) + "|")
        for row in rows:
            self.add("| " + " | ".join(str(cell) for cell in row) + " |")
        self.add()

    def text(self):
        return "\n".join(self.lines) + "\n"


# ---------------------------------------------------------------- main

def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--make-document", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--commit", default="?")
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--no-profile", action="store_true")
    parser.add_argument("--runs", type=int, default=None)
    return parser.parse_args()


def say(text):
    print(text, file=sys.stderr, flush=True)


def prepare(args):
    """The picture, the stamp page, the generated documents, the corpus copies and our profile."""
    work = args.work
    os.makedirs(work, exist_ok=True)
    picture = os.path.join(work, "stamp.jpg")
    convert = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"
    subprocess.check_call([convert, "-size", "240x120", "gradient:#c00000-#ffd8d8", "-quality", "85", picture])
    stamp = os.path.join(work, "stamp.pdf")
    subprocess.check_call([args.make_document, "stamp", stamp, picture])

    documents = []
    for pages in (QUICK_SIZES if args.quick else GENERATED_SIZES):
        path = os.path.join(work, f"generated-{pages}p.pdf")
        subprocess.check_call([args.make_document, "document", path, str(pages)])
        documents.append(Document(f"generated {pages} p.", path, pages, "generated, table"))
    for name, kind in (QUICK_CORPUS if args.quick else CORPUS):
        path = os.path.join(work, name)
        shutil.copyfile(os.path.join(args.corpus, name), path)
        pages = int(subprocess.check_output(["qpdf", "--show-npages", path], text=True).strip())
        documents.append(Document(name, path, pages, f"corpus, {kind}"))

    # The watermark row: a logo with a transparent background and a profile that stamps it with
    # a 45 degree "CONFIDENTIAL" at 40 %.
    logo = os.path.join(work, "logo.png")
    subprocess.check_call([convert, "-size", "192x112", "xc:none", "-fill", "#1060c0", "-draw",
                           "roundrectangle 4,4 187,107 24,24", "-fill", "white", "-pointsize", "40", "-gravity",
                           "center", "-annotate", "0", "LOGO", "PNG32:" + logo])
    watermark = os.path.join(work, "Watermark.ini")
    with open(watermark, "w") as f:
        f.write("[Set]\nmode=0\npsel=0\nstCount=2\n"
                "[st0]\nscheck=1\nstype=0\nstext=CONFIDENTIAL\nsafont=Helvetica-Bold\nsfsize=72\nspos=4\n"
                "srotate=45\nsopacity=40\n"
                f"[st1]\nscheck=1\nstype=1\nstext={logo}\nsicus=1\nsimgw=96\nsimgh=56\nspos=8\n")

    profile = os.path.join(work, "Profile.ini")
    with open(profile, "w") as f:
        f.write("[Set]\nmode=0\npsel=0\nstCount=2\n"
                "[st0]\nscheck=1\nstype=0\nstext=Page \\p of \\c\nsafont=Helvetica\nsfsize=12\nspos=8\n"
                f"[st1]\nscheck=1\nstype=1\nstext={picture}\nsicus=1\nsimgw=60\nsimgh=30\nspos=6\n")
    return picture, stamp, documents, profile, (logo, watermark)


def watermark_tools(args, logo, watermark):
    """The watermark row: ours and PyMuPDF doing the same job."""
    helper = os.path.abspath(__file__)
    return [
        Tool("plattero-cli", lambda s, t: [args.cli, "--profile", watermark, "--mode", "overwrite", "--quiet", s],
             True, "CONFIDENTIAL"),
        Tool("PyMuPDF incremental",
             lambda s, t: [PYTHON, helper, "peer-pymupdf-watermark", s, t, "incremental", logo], True,
             "CONFIDENTIAL"),
        Tool("PyMuPDF full save", lambda s, t: [PYTHON, helper, "peer-pymupdf-watermark", s, t, "full", logo],
             False, "CONFIDENTIAL"),
    ]


def tools(args, picture, stamp, profile):
    helper = os.path.abspath(__file__)
    return [
        Tool("plattero-cli", lambda s, t: [args.cli, "--profile", profile, "--mode", "overwrite", "--quiet", s],
             True, "Page {n} of {n}"),
        Tool("qpdf --overlay", lambda s, t: ["qpdf", s, "--overlay", stamp, "--repeat=1", "--", t], False,
             "Stamped copy"),
        Tool("pdftk multistamp", lambda s, t: ["pdftk", s, "multistamp", stamp, "output", t], False, "Stamped copy"),
        Tool("PyMuPDF incremental", lambda s, t: [PYTHON, helper, "peer-pymupdf", s, t, "incremental", picture], True,
             "Page {n} of {n}"),
        Tool("PyMuPDF full save", lambda s, t: [PYTHON, helper, "peer-pymupdf", s, t, "full", picture], False,
             "Page {n} of {n}"),
        Tool("pypdf merge_page", lambda s, t: [PYTHON, helper, "peer-pypdf", s, t, stamp], False, "Stamped copy"),
    ]


def jobs_speedup(args, documents, profile, runs, scratch):
    """--jobs 1 against --jobs 2 on a batch of copies of the 100-page document."""
    base = next(d for d in documents if d.pages == 100 and d.kind.startswith("generated"))
    files = 10 if args.quick else 40
    timings = {}
    for jobs in (1, 2):
        best = None
        for _ in range(runs):
            batch = os.path.join(scratch, "batch")
            shutil.rmtree(batch, ignore_errors=True)
            os.makedirs(batch)
            for i in range(files):
                shutil.copyfile(base.path, os.path.join(batch, f"file-{i:03d}.pdf"))
            seconds, _, _, code = run_measured([args.cli, "--jobs", str(jobs), "--profile", profile, "--mode",
                                             "overwrite", "--quiet", batch], os.path.join(scratch, "batch.log"))
            if code != 0:
                return files, base, None
            best = seconds if best is None else min(best, seconds)
        timings[jobs] = best
    return files, base, timings


def hottest_functions(annotated):
    """From callgrind_annotate --inclusive=yes: the chain of frames that hold the whole run, and the
    ten functions of highest inclusive cost below it."""
    chain, rows = [], []
    # Start-up frames of every program say nothing about the stamping.
    skip = re.compile(r"\(below main\)|:_start\b|__libc_start|^\?\?\?:0x|PROGRAM TOTALS")
    for line in annotated.splitlines():
        match = re.match(r"^\s*([\d,]+)\s+\(\s*([\d.]+)%\)\s+(\S.*)$", line)
        if not match or skip.search(match.group(3)):
            continue
        where = re.match(r"^(?:\S*?:)?(.*?)(?:\s+\[(.*)\])?$", match.group(3))
        name = re.sub(r"std::allocator<[^<>]*(?:<[^<>]*>)?[^<>]*>", "…", where.group(1).strip())
        name = name.replace(", … >", ">").replace(", …>", ">")
        library = os.path.basename(where.group(2) or "")
        # The frames that hold the whole run (main down to the page loop) form one chain.
        if float(match.group(2)) >= 85.0 and not rows:
            chain.append((name, match.group(2)))
            continue
        rows.append((match.group(1), match.group(2), name, library))
        if len(rows) == 10:
            break
    return chain, rows


def parallel_capacity(runs):
    """How much faster two busy processes get through their work than one, right now: 2.0 on two
    idle cores, less when other work shares the machine."""
    loop = [PYTHON, "-c", "n = 0\nfor i in range(4_000_000): n += i"]
    one = two = None
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.check_call(loop)
        seconds = time.perf_counter() - start
        one = seconds if one is None else min(one, seconds)
        start = time.perf_counter()
        pair = [subprocess.Popen(loop) for _ in range(2)]
        for process in pair:
            process.wait()
        seconds = time.perf_counter() - start
        two = seconds if two is None else min(two, seconds)
    return 2 * one / two


def callgrind_profile(args, documents, profile, scratch):
    """Our run on the 1000-page document under callgrind: the functions of highest inclusive cost."""
    document = next((d for d in documents if d.pages == 1000 and d.kind.startswith("generated")), None)
    if document is None:
        return None, []
    work = os.path.join(scratch, "profile")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    copy = os.path.join(work, "in.pdf")
    shutil.copyfile(document.path, copy)
    out = os.path.join(work, "callgrind.out")
    subprocess.check_call(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", args.cli, "--profile",
                           profile, "--mode", "overwrite", "--quiet", copy],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    annotated = subprocess.check_output(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out],
                                        text=True, errors="replace")
    chain, rows = hottest_functions(annotated)
    return document, chain, rows


def main():
    args = parse_arguments()
    runs = args.runs or (1 if args.quick else 3)
    scratch = os.path.join(args.work, "scratch")
    os.makedirs(scratch, exist_ok=True)
    load_before = os.getloadavg()[0]
    started = datetime.datetime.now()

    say("preparing documents")
    picture, stamp, documents, profile, (logo, watermark) = prepare(args)
    tool_list = tools(args, picture, stamp, profile)

    results = {}
    floors = {}
    for document in documents:
        floors[document.name] = floor_kib(document, scratch)
        for tool in tool_list:
            say(f"{document.name}: {tool.name}")
            results[(document.name, tool.name)] = measure(tool, document, runs, scratch)

    # The watermark row, on the generated documents.
    watermark_list = watermark_tools(args, logo, watermark)
    watermarked = {}
    for document in documents:
        if not document.kind.startswith("generated"):
            continue
        for tool in watermark_list:
            say(f"{document.name}: watermark, {tool.name}")
            watermarked[(document.name, tool.name)] = measure(tool, document, runs, scratch)

    # The same run without reading every result back: what the check costs.
    unchecked_tool = Tool("plattero-cli --no-check",
                          lambda s, t: [args.cli, "--profile", profile, "--mode", "overwrite", "--quiet",
                                        "--no-check", s], True, "Page {n} of {n}")
    unchecked = {}
    for document in documents:
        say(f"{document.name}: {unchecked_tool.name}")
        unchecked[document.name] = measure(unchecked_tool, document, runs, scratch)

    say("--jobs 1 and --jobs 2")
    capacity_before = parallel_capacity(runs)
    batch_files, batch_doc, timings = jobs_speedup(args, documents, profile, runs, scratch)
    capacity = min(capacity_before, parallel_capacity(runs))

    profiled, chain, hot = (None, [], [])
    if not args.no_profile and not args.quick:
        say("callgrind")
        try:
            profiled, chain, hot = callgrind_profile(args, documents, profile, scratch)
        except (OSError, subprocess.CalledProcessError) as error:
            say(f"no profile: {error}")
    load_after = os.getloadavg()[0]

    ours = tool_list[0].name
    peers = [t.name for t in tool_list[1:]]
    info = machine()
    r = Report()
    r.add("# Benchmarks: plattero-cli against the tools people use instead")
    r.add()
    r.add(f"Written by `scripts/benchmark_peers.sh{' --quick' if args.quick else ''}` on "
          f"{started:%Y-%m-%d %H:%M}; rerun it after a change (`--quick` for a subset).")
    r.add()
    r.add("## Machine and versions")
    r.add()
    r.table(["what", "value"], [
        ("CPU", f"{info['model']}, {info['cores']} cores"),
        ("memory", info["memory"]),
        ("kernel", info["kernel"]),
        ("load average (1 min) before / after", f"{load_before:.2f} / {load_after:.2f}"),
        ("plattero-cli", f"commit {args.commit}, Release build"),
        ("poppler (ours reads with it)", version_of(["pdfinfo", "-v"], r"pdfinfo version ([\d.]+)")),
        ("qpdf", version_of(["qpdf", "--version"], r"qpdf version ([\d.]+)")),
        ("pdftk", version_of(["pdftk", "--version"], r"(pdftk port to java [\d.]+|pdftk-java [\d.]+)")),
        ("PyMuPDF", version_of([PYTHON, "-c", "import fitz; print(fitz.VersionBind, 'on MuPDF', fitz.VersionFitz)"])),
        ("pypdf", version_of([PYTHON, "-c", "import pypdf; print(pypdf.__version__)"])),
        ("Python", version_of([PYTHON, "--version"])),
    ])
    r.add("## What each tool does")
    r.add()
    r.add("- **plattero-cli**: a text stamp \"Page \\p of \\c\" (Helvetica 12, bottom right) and a picture "
          "stamp (a 240×120 JPEG drawn 60×30 pt, bottom left) on every page, `--mode overwrite` on a copy: "
          "the stamps are appended as an incremental update. Documents with cross-reference streams are "
          "rebuilt into a classic file instead (so their output is a whole new file).")
    r.add("- **qpdf --overlay**: `qpdf in.pdf --overlay stamp.pdf --repeat=1 -- out.pdf`, where stamp.pdf is one "
          "page with the text \"Stamped copy\" and the same picture (made by `bench/make_document stamp`). "
          "A static overlay: qpdf cannot write each page's own number.")
    r.add("- **pdftk multistamp**: `pdftk in.pdf multistamp stamp.pdf output out.pdf`, the same stamp page.")
    r.add("- **PyMuPDF**: `insert_text(\"Page i of n\")` and `insert_image` (the picture embedded once, then "
          "referred to by its xref) on every page; then either an incremental save in place or a full save "
          "to a new file (default options).")
    r.add("- **pypdf**: `merge_page` of the stamp page onto every page and `write`. pypdf has no way to insert "
          "text, so it too lays the static stamp page, and as it is: on pages smaller than Letter or with a "
          "shifted crop box the stamp falls outside the visible page (check: \"stamp not found\").")
    r.add()
    r.add(f"Wall time is the best of {runs} run{'s' if runs > 1 else ''} and includes each program's start "
          "(the Python interpreter and its imports, the Java VM for pdftk); peak memory is the largest "
          "maximum resident set size (`/usr/bin/time -f %M`) of the runs; growth is output size minus input "
          "size. The check column: `qpdf --check` clean, the page count kept, and the stamp text on the "
          "last page (`pdftotext`).")
    r.add()
    r.add("Documents: generated by `bench/make_document` (US Letter pages with a heading and a paragraph "
          "of Helvetica text; the same files for every tool) and real files from the shared corpus.")
    r.add()

    r.add("## Results per document")
    r.add()
    for document in documents:
        r.add(f"### {document.name} ({document.pages} pages, {document.kind}, "
              f"{os.path.getsize(document.path):,} bytes)")
        r.add()
        rows = []
        for tool in tool_list:
            m = results[(document.name, tool.name)]
            if m.error:
                rows.append((tool.name, "failed", "", "", "", "", "", m.error.replace("|", "/")))
                continue
            rows.append((tool.name, fmt_seconds(m.seconds), fmt_rate(document.pages, m.seconds), fmt_seconds(m.cpu),
                         fmt_mib(m.peak_kib), f"{m.growth:,}", f"{m.growth / document.pages:,.0f}", m.check))
        r.table(["tool", "wall s", "pages/s", "CPU s", "peak MiB", "growth bytes", "bytes/page", "check"], rows)

    r.add("## Ours against the fastest peer")
    r.add()
    r.add("Only peers whose output passed the check count. The CPU ratio (user + system time) is less "
          "disturbed by other work on the machine than the wall-time ratio.")
    r.add()
    summary = []
    for document in documents:
        m = results[(document.name, ours)]
        timed = [(results[(document.name, p)].seconds, p) for p in peers
                 if results[(document.name, p)].seconds and results[(document.name, p)].check == "ok"]
        if not timed or not m.seconds:
            summary.append((document.name, fmt_rate(document.pages, m.seconds), "—", "—", "—", "—"))
            continue
        best_seconds, best_peer = min(timed)
        best_cpu = results[(document.name, best_peer)].cpu
        cpu_ratio = f"{best_cpu / m.cpu:.2f}×" if best_cpu and m.cpu else "—"
        summary.append((document.name, fmt_rate(document.pages, m.seconds), best_peer,
                        fmt_rate(document.pages, best_seconds), f"{best_seconds / m.seconds:.2f}×", cpu_ratio))
    r.table(["document", "ours pages/s", "fastest peer (wall)", "its pages/s", "ours / fastest, wall",
             "ours / it, CPU"], summary)

    r.add("## Watermark: a 45° \"CONFIDENTIAL\" at 40 % and a transparent PNG logo")
    r.add()
    r.add("Every page gets \"CONFIDENTIAL\" in Helvetica-Bold 72, turned 45° across its middle at 40 % "
          "opacity, and a 192×112 PNG logo with a transparent background drawn 96×56 pt at the bottom right "
          "(ours: the profile keys `srotate=45`, `sopacity=40`, the logo kept as a picture with a soft mask; "
          "PyMuPDF: `insert_text(..., fill_opacity=0.4, morph=(centre, Matrix(45)))` and `insert_image` "
          "with the logo embedded once). Growth shows that each writes the logo once.")
    r.add()
    for document in documents:
        if not document.kind.startswith("generated"):
            continue
        rows = []
        for tool in watermark_list:
            m = watermarked[(document.name, tool.name)]
            if m.error:
                rows.append((tool.name, "failed", "", "", "", "", m.error.replace("|", "/")))
                continue
            rows.append((tool.name, fmt_seconds(m.seconds), fmt_rate(document.pages, m.seconds), fmt_seconds(m.cpu),
                         fmt_mib(m.peak_kib), f"{m.growth:,}", m.check))
        r.add(f"### {document.name} ({document.pages} pages)")
        r.add()
        r.table(["tool", "wall s", "pages/s", "CPU s", "peak MiB", "growth bytes", "check"], rows)

    r.add("## Memory against what poppler needs to open the file")
    r.add()
    r.add("The floor is the peak memory of `pdfinfo` on the same file: poppler opening the document, "
          "which our engine cannot go below since it reads with poppler. plattero-cli also loads "
          "ImageMagick (for the picture) and fontconfig.")
    r.add()
    memory_rows = []
    for document in documents:
        m = results[(document.name, ours)]
        floor = floors[document.name]
        above = None if (m.peak_kib is None or floor is None) else m.peak_kib - floor
        memory_rows.append((document.name, fmt_mib(floor), fmt_mib(m.peak_kib),
                            "—" if above is None else f"{above / 1024:+.1f}"))
    r.table(["document", "pdfinfo peak MiB", "ours peak MiB", "ours − floor MiB"], memory_rows)

    r.add(f"## --jobs: {batch_files} copies of the {batch_doc.pages}-page document")
    r.add()
    if timings:
        r.table(["--jobs", "wall s", "pages/s", "speed-up"], [
            (jobs, fmt_seconds(timings[jobs]), fmt_rate(batch_files * batch_doc.pages, timings[jobs]),
             f"{timings[1] / timings[jobs]:.2f}×") for jobs in (1, 2)])
        r.add(f"On {info['cores']} cores. For comparison, two processes running a plain CPU loop at once got "
              f"through their work {capacity:.2f}× as fast as one (the lower of the measurements before and "
              "after the batch; 2.00× on two idle cores): that is the most --jobs 2 could gain on this "
              "machine at the time, as other work shares its cores.")
    else:
        r.add("The batch run failed.")
    r.add()

    r.add("## The check of every result")
    r.add()
    r.add("Before a file counts as stamped, plattero-cli opens what it wrote again and compares it with the "
          "document: page count, every page's boxes and rotation, the encryption and its key, and that every "
          "stamped page reaches its new content and resources. `--no-check` leaves that out; the difference is "
          "what the check costs (best of the runs each).")
    r.add()
    rows = []
    check_shares = {}
    for document in documents:
        with_check, without = results[(document.name, ours)], unchecked[document.name]
        if with_check.seconds and without.seconds:
            share = (with_check.seconds - without.seconds) / without.seconds
            check_shares[document.name] = share
            rows.append((document.name, fmt_seconds(without.seconds), fmt_seconds(with_check.seconds),
                         f"{100 * share:+.1f} %"))
    r.table(["document", "without the check s", "with the check s", "check / stamping"], rows)
    r.add()

    r.add("## Goals")
    r.add()
    goals = []
    thousand = next((d for d in documents if d.pages == 1000 and d.kind.startswith("generated")), None)
    if thousand:
        m = results[(thousand.name, ours)]
        timed = [(results[(thousand.name, p)].seconds, p) for p in peers
                 if results[(thousand.name, p)].seconds and results[(thousand.name, p)].check == "ok"]
        if m.seconds and timed:
            best_seconds, best_peer = min(timed)
            ratio = best_seconds / m.seconds
            goals.append(("at least 5× the pages per second of the fastest peer on 1000 pages",
                          f"{ratio:.2f}× ({best_peer})", "holds" if ratio >= 5 else "does not hold"))
    small_constant_mib = 16
    worst = None
    for document in documents:
        m, floor = results[(document.name, ours)], floors[document.name]
        if m.peak_kib is not None and floor is not None:
            above = (m.peak_kib - floor) / 1024
            worst = above if worst is None else max(worst, above)
    if worst is not None:
        goals.append((f"peak memory at most poppler's floor plus a small constant ({small_constant_mib} MiB)",
                      f"worst: floor {worst:+.1f} MiB", "holds" if worst <= small_constant_mib else "does not hold"))
    growths = [results[(d.name, ours)].growth / d.pages for d in documents
               if d.kind.startswith("generated") and results[(d.name, ours)].growth is not None]
    if growths:
        goals.append(("output growth a few hundred bytes per page (at most 500) on the generated documents",
                      f"{min(growths):,.0f} to {max(growths):,.0f} bytes/page",
                      "holds" if max(growths) <= 500 else "does not hold"))
    if thousand and thousand.name in check_shares:
        share = check_shares[thousand.name]
        goals.append(("the check of every result under a tenth of the stamping time on 1000 pages",
                      f"{100 * share:+.1f} %", "holds" if share < 0.1 else "does not hold"))
    r.table(["goal", "measured", "verdict"], goals)
    r.add("The growth goal is judged on the generated documents, which take an update; the corpus files with "
          "cross-reference streams are rewritten whole, so their growth is not a per-page cost.")
    r.add()

    if hot:
        r.add(f"## Profile: plattero-cli on the {profiled.pages}-page document (callgrind)")
        r.add()
        r.add("`valgrind --tool=callgrind` of one run as above, `callgrind_annotate --inclusive=yes`: the ten "
              "functions of highest inclusive cost (instructions executed in them and in what they call), "
              "below the frames that hold the whole run.")
        r.add()
        if chain:
            r.add("The whole run: " + " → ".join(f"`{name}` {pct}%" for name, pct in chain) + ".")
            r.add()
        r.table(["instructions", "% of the run", "function", "in"],
                [(ir, pct, f"`{name}`", library) for ir, pct, name, library in hot])

    with open(args.output, "w") as f:
        f.write(r.text())
    say(f"written: {args.output}")
    return 0


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "peer-pymupdf":
        _, _, source, target, how, picture = sys.argv
        peer_pymupdf(source, target, how == "incremental", picture)
    elif len(sys.argv) > 1 and sys.argv[1] == "peer-pymupdf-watermark":
        _, _, source, target, how, logo = sys.argv
        peer_pymupdf_watermark(source, target, how == "incremental", logo)
    elif len(sys.argv) > 1 and sys.argv[1] == "peer-pypdf":
        _, _, source, target, stamp = sys.argv
        peer_pypdf(source, target, stamp)
    else:
        sys.exit(main())
