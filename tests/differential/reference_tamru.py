#!/usr/bin/python3
"""Independent reference of the tamru run, written for differential testing.

It reads "data.txt" and "var.txt" from a directory, runs the same hourly
rainfall-runoff computation step by step, and writes "result.txt" with the
same bytes the console program must write.  Run as a script it behaves like
tamru in the working directory (exit status 1 when an input problem would be
reported, 0 otherwise).

Arithmetic is IEEE double throughout: Python floats, every formula in the
order of its brackets, powers through the C library's pow (the one C++
std::pow calls), and divisions through ieee_div because Python raises on a
zero divisor where the hardware gives an infinity or a NaN.
"""

import ctypes
import math
import os
import re
import sys

_libm = ctypes.CDLL("libm.so.6")
_libm.pow.restype = ctypes.c_double
_libm.pow.argtypes = (ctypes.c_double, ctypes.c_double)
c_pow = _libm.pow

CATCHMENT_AREA = 51.47
TIME_STEP = 1.0
UH = (0.0, 460.5, 140.5, 67.8, 35.2, 18.9, 10.3, 5.7, 3.2, 1.8, 1.0, 0.6,
      0.3, 0.2, 0.1, 0.1, 0.0)
STEP_CAPACITY = 1600
FLOW_CAPACITY = 2000
PARAMETER_COUNT = 14

INT32_MIN = -2 ** 31
INT32_MAX = 2 ** 31 - 1


def ieee_div(a, b):
    """a / b with the IEEE result for a zero divisor (inf, -inf or NaN)."""
    if b != 0.0:
        return a / b
    if a != a or a == 0.0:
        return math.nan
    negative = (math.copysign(1.0, a) < 0) != (math.copysign(1.0, b) < 0)
    return -math.inf if negative else math.inf


# ---------------------------------------------------------------- reading

NOT_WHITE_SPACE = re.compile(rb"[^ \t\n\r\v\f]")
DIGIT_RUN = re.compile(rb"[0-9]*")
SIGNS = frozenset(b"+-")
EXPONENT_MARKS = frozenset(b"eE")


class NumberReader:
    """Reads numbers one after the other from the bytes of one input file.

    A read skips white space, takes characters for as long as they can still
    continue a number of the kind asked for, and converts them.  A failed
    read returns None and makes every later read fail too.
    """

    def __init__(self, content):
        self.text = content if content is not None else b""
        self.position = 0
        self.failed = content is None

    def _skip_white_space(self):
        found = NOT_WHITE_SPACE.search(self.text, self.position)
        self.position = found.start() if found else len(self.text)

    def _digits_end(self, i):
        return DIGIT_RUN.match(self.text, i).end()

    def _optional(self, i, allowed):
        """Past one character of `allowed` at i, if there is one."""
        text = self.text
        return i + 1 if i < len(text) and text[i] in allowed else i

    def _read(self, scan):
        """Skips white space and lets `scan` take one number from there;
        scan returns where the number ends and its value, or None."""
        if self.failed:
            return None
        self._skip_white_space()
        end, value = scan(self.text, self.position)
        if value is None:
            self.failed = True
            return None
        self.position = end
        return value

    def read_int(self):
        return self._read(self._scan_int)

    def read_double(self):
        return self._read(self._scan_double)

    def _scan_int(self, text, start):
        digits_start = self._optional(start, SIGNS)
        end = self._digits_end(digits_start)
        # Python refuses to convert very long digit strings; anything past
        # ten significant digits is out of range anyway.
        if end == digits_start or len(text[digits_start:end].lstrip(b"0")) > 10:
            return end, None
        value = int(text[start:end])
        return end, value if INT32_MIN <= value <= INT32_MAX else None

    def _scan_double(self, text, start):
        i = self._optional(start, SIGNS)
        end = self._digits_end(i)
        mantissa_digits = end - i
        if end < len(text) and text[end] == ord("."):
            fraction_end = self._digits_end(end + 1)
            mantissa_digits += fraction_end - end - 1
            end = fraction_end
        if mantissa_digits == 0:
            return end, None
        if end < len(text) and text[end] in EXPONENT_MARKS:
            # Once the mantissa has digits an exponent mark continues the
            # number, so "1e" and "1e+" are taken whole and are no number.
            exponent_start = self._optional(end + 1, SIGNS)
            end = self._digits_end(exponent_start)
            if end == exponent_start:
                return end, None
        value = float(text[start:end])
        return end, None if math.isinf(value) else value


# ---------------------------------------------------------------- writing

def format_discharge(value):
    """Six significant digits by the %g rule, exponent at least 3 digits."""
    if math.isnan(value):
        return "nan"
    if math.isinf(value):
        return "inf" if value > 0 else "-inf"
    text = "%.6g" % value
    mantissa, mark, exponent = text.partition("e")
    if not mark:
        return text
    return mantissa + "e" + exponent[0] + exponent[1:].rjust(3, "0")


# ---------------------------------------------------------------- the model

class ModelState:
    def __init__(self, n):
        steps = max(STEP_CAPACITY, n + 1)
        flows = max(FLOW_CAPACITY, n + 16)
        self.par = [0.0] * PARAMETER_COUNT
        # lowerEvaporation and deepEvaporation are kept across steps: a step
        # in which no evaporation test holds leaves them as the step before.
        for name in ("P", "E0", "upperTension", "lowerTension", "deepTension",
                     "tensionCapacity", "peakTensionCapacity", "peakFreeWaterCapacity",
                     "upperEvaporation", "lowerEvaporation", "deepEvaporation", "netRainfall"):
            setattr(self, name, 0.0)
        for name in ("W", "S", "R", "RIMP", "FR", "RS", "RSS", "RG"):
            setattr(self, name, [0.0] * steps)
        for name in ("Q0", "Qrs", "Qrss", "Qrg", "Q"):
            setattr(self, name, [0.0] * flows)


def deriveInitialState(m):
    (imperviousFraction, initialMoistureRatio, upperTensionCapacity,
     lowerTensionCapacity, deepTensionCapacity, tensionCurveExponent,
     _, _, freeWaterCapacity, freeWaterCurveExponent, _, _, _, _) = m.par
    m.upperTension = initialMoistureRatio * upperTensionCapacity
    m.lowerTension = initialMoistureRatio * lowerTensionCapacity
    m.deepTension = initialMoistureRatio * deepTensionCapacity
    m.S[0] = initialMoistureRatio * freeWaterCapacity
    m.peakFreeWaterCapacity = (1.0 + freeWaterCurveExponent) * freeWaterCapacity
    m.tensionCapacity = (upperTensionCapacity + lowerTensionCapacity) + deepTensionCapacity
    m.peakTensionCapacity = ieee_div((1.0 + tensionCurveExponent) * m.tensionCapacity,
                                     1.0 - imperviousFraction)
    m.W[0] = (m.upperTension + m.lowerTension) + m.deepTension


def unfilledTensionShare(m, i):
    """1 - W[i] / tensionCapacity; a negative share means the whole capacity
    curve is exceeded (full layers can sum a rounding error above capacity)
    and counts as 0.  NaN stays NaN."""
    share = 1.0 - ieee_div(m.W[i], m.tensionCapacity)
    return 0.0 if share < 0.0 else share


def generateRunoff(m, i):
    (_, _, upperTensionCapacity, lowerTensionCapacity, deepTensionCapacity,
     tensionCurveExponent, evaporationFactor, deepEvaporationFactor,
     _, _, _, _, _, _) = m.par
    P = m.P
    potentialEvaporation = evaporationFactor * m.E0
    if m.upperTension + P >= potentialEvaporation:
        m.upperEvaporation = potentialEvaporation
        m.lowerEvaporation = 0.0
        m.deepEvaporation = 0.0
    else:
        m.upperEvaporation = m.upperTension + P
        remainingDemand = potentialEvaporation - m.upperEvaporation
        lowerTension = m.lowerTension
        if lowerTension >= deepEvaporationFactor * lowerTensionCapacity:
            m.lowerEvaporation = ieee_div(remainingDemand * lowerTension, lowerTensionCapacity)
            m.deepEvaporation = 0.0
        if (lowerTension >= remainingDemand * deepEvaporationFactor
                and deepEvaporationFactor * lowerTensionCapacity > lowerTension):
            m.lowerEvaporation = remainingDemand * deepEvaporationFactor
            m.deepEvaporation = 0.0
        if remainingDemand * deepEvaporationFactor > lowerTension:
            m.lowerEvaporation = lowerTension
            m.deepEvaporation = (remainingDemand * deepEvaporationFactor) - lowerTension

    actualEvaporation = (m.lowerEvaporation + m.upperEvaporation) + m.deepEvaporation
    netRainfall = P - actualEvaporation
    m.netRainfall = netRainfall

    W = m.W[i]
    tensionCapacity = m.tensionCapacity
    peakTensionCapacity = m.peakTensionCapacity
    if netRainfall < 0.0:
        R = 0.0
    else:
        tensionOrdinate = (1.0 - c_pow(unfilledTensionShare(m, i),
                                       ieee_div(1.0, 1.0 + tensionCurveExponent))
                           ) * peakTensionCapacity
        if peakTensionCapacity > netRainfall + tensionOrdinate:
            R = ((netRainfall + W) - tensionCapacity) + c_pow(
                1.0 - ieee_div(netRainfall + tensionOrdinate, peakTensionCapacity),
                tensionCurveExponent + 1.0) * tensionCapacity
        else:
            R = (netRainfall + W) - tensionCapacity
    m.R[i] = R

    m.upperTension = ((m.upperTension + P) - m.upperEvaporation) - R
    if m.upperTension > upperTensionCapacity:
        m.lowerTension = ((m.lowerTension - m.lowerEvaporation) + m.upperTension) - upperTensionCapacity
        m.upperTension = upperTensionCapacity
        if m.lowerTension > lowerTensionCapacity:
            m.deepTension = ((m.deepTension - m.deepEvaporation) + m.lowerTension) - lowerTensionCapacity
            m.lowerTension = lowerTensionCapacity
        else:
            m.deepTension = m.deepTension - m.deepEvaporation
    else:
        m.lowerTension = m.lowerTension - m.lowerEvaporation
        m.deepTension = m.deepTension - m.deepEvaporation
    if m.deepTension > deepTensionCapacity:
        m.deepTension = deepTensionCapacity
    m.W[i + 1] = (m.deepTension + m.lowerTension) + m.upperTension


def drawFreeWater(m, i, base, FR):
    """Interflow and groundwater drawn from a free-water base; the rest
    carries over to the next step."""
    interflowOutflowRate = m.par[10]
    groundwaterOutflowRate = m.par[11]
    m.RSS[i] = (base * interflowOutflowRate) * FR
    m.RG[i] = (base * groundwaterOutflowRate) * FR
    m.S[i + 1] = ((1.0 - interflowOutflowRate) - groundwaterOutflowRate) * base


def separateRunoff(m, i):
    imperviousFraction = m.par[0]
    tensionCurveExponent = m.par[5]
    freeWaterCapacity = m.par[8]
    freeWaterCurveExponent = m.par[9]
    peakFreeWaterCapacity = m.peakFreeWaterCapacity
    netRainfall = m.netRainfall
    S = m.S[i]

    if netRainfall > 0.0:
        m.RIMP[i] = netRainfall * imperviousFraction
        FR = ieee_div(m.R[i], netRainfall) - imperviousFraction
        m.FR[i] = FR
        freeWaterOrdinate = (1.0 - c_pow(1.0 - ieee_div(S, freeWaterCapacity),
                                         ieee_div(1.0, 1.0 + freeWaterCurveExponent))
                             ) * peakFreeWaterCapacity
        inflowOrdinate = netRainfall + freeWaterOrdinate
        if peakFreeWaterCapacity > inflowOrdinate:
            unfilledFraction = c_pow(1.0 - ieee_div(inflowOrdinate, peakFreeWaterCapacity),
                                     1.0 + freeWaterCurveExponent)
            freeWaterAfterInflow = freeWaterCapacity - unfilledFraction * freeWaterCapacity
            m.RS[i] = (((netRainfall + S) - freeWaterCapacity)
                       + unfilledFraction * freeWaterCapacity) * FR
            drawFreeWater(m, i, freeWaterAfterInflow, FR)
        if inflowOrdinate >= peakFreeWaterCapacity:
            m.RS[i] = ((netRainfall + S) - freeWaterCapacity) * FR
            drawFreeWater(m, i, freeWaterCapacity, FR)

    if 0.0 >= netRainfall:
        m.RIMP[i] = 0.0
        perviousShare = 1.0 - imperviousFraction
        FR = perviousShare - c_pow(unfilledTensionShare(m, i),
                                   ieee_div(tensionCurveExponent, 1.0 + tensionCurveExponent)
                                   ) * perviousShare
        m.FR[i] = FR
        m.RS[i] = 0.0
        drawFreeWater(m, i, S, FR)


def linearReservoir(runoff, outflow, recession, n):
    """Outflow of a linear reservoir fed by a runoff depth series."""
    def inflow(i):
        return ((((1.0 - recession) * runoff[i]) * CATCHMENT_AREA) / 3.6) / TIME_STEP

    outflow[0] = inflow(0)
    for i in range(1, n):
        outflow[i] = inflow(i) + recession * outflow[i - 1]


def routeFlows(m, n):
    Qrs, RS, RIMP = m.Qrs, m.RS, m.RIMP
    for i in range(n):
        depth = RS[i] + RIMP[i]
        for j in range(17):
            Qrs[i + j] = ((depth * UH[j]) / 10.0) + Qrs[i + j]
    linearReservoir(m.RSS, m.Qrss, m.par[13], n)
    linearReservoir(m.RG, m.Qrg, m.par[12], n)
    for i in range(n):
        m.Q[i] = (Qrs[i] + m.Qrss[i]) + m.Qrg[i]


# ---------------------------------------------------------------- the run

def simulate(data, parameters):
    """Runs the model on the bytes of the two input files (None for a file
    that cannot be opened).  Returns (lines of the result file, whether any
    input problem would be reported)."""
    forcing = NumberReader(data)
    params = NumberReader(parameters)
    problem = data is None or parameters is None

    n = forcing.read_int()
    if n is None:
        n = 0
        problem = True
    elif n < 0:
        problem = True
    m = ModelState(max(n, 0))
    for k in range(PARAMETER_COUNT):
        value = params.read_double()
        if value is None:
            problem = True
            break
        m.par[k] = value
    deriveInitialState(m)

    for i in range(n):
        for target in ("P", "E0", "Q0"):
            value = forcing.read_double()
            if value is None:
                problem = True
                break
            if target == "Q0":
                m.Q0[i] = value
            else:
                setattr(m, target, value)
        generateRunoff(m, i)
        separateRunoff(m, i)

    routeFlows(m, max(n, 0))
    lines = "".join(format_discharge(m.Q[i]) + "\n" for i in range(max(n, 0)))
    return lines.encode("ascii"), problem


def read_input(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def run_in_directory(directory):
    """Does what tamru does in `directory`; returns the exit status."""
    data = read_input(os.path.join(directory, "data.txt"))
    parameters = read_input(os.path.join(directory, "var.txt"))
    result, problem = simulate(data, parameters)
    try:
        with open(os.path.join(directory, "result.txt"), "wb") as f:
            f.write(result)
    except OSError:
        problem = True
    return 1 if problem else 0


if __name__ == "__main__":
    sys.exit(run_in_directory(os.getcwd()))
