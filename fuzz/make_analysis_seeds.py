#!/usr/bin/env python3
"""Seeds for analysis_fuzz: real spectra of the shared data with a few
channels damaged as a flipped byte damages them, one channel turned hugely
negative (top byte 0x92) and another near 2^23 (third byte 0x7f), around
strong peaks. Each seed is prefixed like reader_fuzz's: the format byte
(format - 1, with 0x20 to take the file's energy calibration or 0x40 for
the example detector's) and a settings byte.

Usage: fuzz/make_analysis_seeds.py <shared data directory> <corpus directory>
"""
import pathlib
import struct
import sys

CHN_FORMAT, CNF_FORMAT = 3, 6
USE_FILE_CALIBRATION = 0x20
EXAMPLE_DETECTOR = 0x40  # analysis_fuzz: the example detector's calibration


def cnf_channels(image):
    """Offset and number of the int32 counts of a Genie CNF image."""
    channels_at = acquisition = None
    for k in range(256):
        entry = 112 + 48 * k
        if entry + 48 > len(image) or image[entry + 1] != 0x20:
            break
        kind = image[entry]
        offset = struct.unpack_from("<I", image, entry + 10)[0]
        if offset + 48 > len(image) or image[offset] != kind or image[offset + 1] != 0x20:
            continue
        if kind == 5 and channels_at is None:
            channels_at = offset + 512
        if kind == 0 and acquisition is None:
            acquisition = offset
    if channels_at is None or acquisition is None:
        return None
    return channels_at, struct.unpack_from("<h", image, acquisition + 186)[0] * 256


def chn_channels(image):
    return 32, struct.unpack_from("<h", image, 30)[0]


def strongest(counts, lo, hi):
    return max(range(lo, hi), key=lambda c: counts[c])


def damaged(image, at, n):
    """Three damaged copies: the strongest peak of the spectrum, of its low
    eighth and of its middle, each with its flank turned negative and a
    channel further up raised."""
    counts = struct.unpack_from("<%di" % n, image, at)
    for lo, hi in ((n // 64, n - 16), (n // 64, n // 8), (n // 3, 2 * n // 3)):
        peak = strongest(counts, lo, hi)
        copy = bytearray(image)
        copy[at + 4 * (peak - 3) + 3] = 0x92
        copy[at + 4 * min(peak + n // 5, n - 1) + 2] = 0x7F
        yield peak, bytes(copy)


# Damage that once kept the fit going for minutes: (file, channel, counts).
KNOWN_SLOW = [("formats/cnf/BEGe.CNF", 141, -1845493108)]


def main():
    data, corpus = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    corpus.mkdir(parents=True, exist_ok=True)
    sources = [(p, CNF_FORMAT, cnf_channels) for p in sorted((data / "formats/cnf").glob("*"))]
    sources += [(p, CHN_FORMAT, chn_channels) for p in sorted((data / "formats/chn").glob("*"))]
    sources += [(data / "iaea1995" / name, CHN_FORMAT, chn_channels)
                for name in ("STRAIGHT_cal.CHN", "DISTORT_cal.CHN")]
    for path, fmt, locate in sources:
        if not path.is_file():
            continue  # a directory without the shared data's spectra (examples/) gives none
        image = path.read_bytes()
        found = locate(image)
        if found is None or found[0] + 4 * found[1] > len(image):
            print(f"{path}: no channel data found; left out", file=sys.stderr)
            continue
        for name, channel, counts in KNOWN_SLOW:
            if data / name == path:
                copy = bytearray(image)
                struct.pack_into("<i", copy, found[0] + 4 * channel, counts)
                seed = corpus / f"{path.name}.known-slow-{channel}.seed"
                seed.write_bytes(bytes([(fmt - 1) | EXAMPLE_DETECTOR, 4]) + copy)
        for peak, copy in damaged(image, *found):
            for name, setting in (("file", USE_FILE_CALIBRATION), ("example", EXAMPLE_DETECTOR)):
                prefix = bytes([(fmt - 1) | setting, 4])
                seed = corpus / f"{path.name}.damaged-{peak}.{name}-calibration.seed"
                seed.write_bytes(prefix + copy)


if __name__ == "__main__":
    main()
