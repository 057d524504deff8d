#!/usr/bin/python3
"""Hand-worked checks of the reference itself, so that a disagreement with
tamru can be laid at the right door."""

import math
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference_tamru as ref  # noqa: E402

FAIL = "fail"
DBL_MAX = 1.7976931348623157e308


def read_all(content, first_as_int=False, count=3):
    reader = ref.NumberReader(content)
    values = []
    for k in range(count):
        value = reader.read_int() if first_as_int and k == 0 else reader.read_double()
        values.append(FAIL if value is None else value)
    return values


def parameters(**named):
    names = ("imperviousFraction initialMoistureRatio upperTensionCapacity "
             "lowerTensionCapacity deepTensionCapacity tensionCurveExponent "
             "evaporationFactor deepEvaporationFactor freeWaterCapacity "
             "freeWaterCurveExponent interflowOutflowRate groundwaterOutflowRate "
             "groundwaterRecession interflowRecession").split()
    return [float(named.get(name, 0.0)) for name in names]


def state_after_start(par):
    m = ref.ModelState(1)
    m.par = par
    ref.deriveInitialState(m)
    return m


def one_step(par, P, E0):
    m = state_after_start(par)
    m.P, m.E0 = P, E0
    ref.generateRunoff(m, 0)
    ref.separateRunoff(m, 0)
    return m


class ReadingTest(unittest.TestCase):
    def test_count(self):
        table = [
            (b"3.0", [3, 0.0, FAIL]),
            (b"+3 1", [3, 1.0, FAIL]),
            (b"-0", [0, FAIL, FAIL]),
            (b"2147483647", [2147483647, FAIL, FAIL]),
            (b"0002147483647 2", [2147483647, 2.0, FAIL]),
            (b"-2147483648", [-2147483648, FAIL, FAIL]),
            (b"2147483648 1 2", [FAIL, FAIL, FAIL]),
            (b"-2147483649", [FAIL, FAIL, FAIL]),
            (b"99999999999999999999999 1", [FAIL, FAIL, FAIL]),
            (b"+ 3", [FAIL, FAIL, FAIL]),
            (b"-", [FAIL, FAIL, FAIL]),
            (b"", [FAIL, FAIL, FAIL]),
            (b" \t\r\n\v\f7 8", [7, 8.0, FAIL]),
            (b"1e5 2", [1, FAIL, FAIL]),
            (b"\xef\xbb\xbf3", [FAIL, FAIL, FAIL]),
        ]
        for text, expected in table:
            with self.subTest(text=text):
                self.assertEqual(read_all(text, first_as_int=True), expected)

    def test_values(self):
        table = [
            (b"5. .5 -.5", [5.0, 0.5, -0.5]),
            (b"+5 1e5 1E+05", [5.0, 1e5, 1e5]),
            (b"1e-400 4e-324 2e-324", [0.0, 5e-324, 0.0]),
            (b"1e400 1", [FAIL, FAIL, FAIL]),
            (b"1 -1e400 2", [1.0, FAIL, FAIL]),
            (b"1e 2", [FAIL, FAIL, FAIL]),
            (b"1e+ 2", [FAIL, FAIL, FAIL]),
            (b"1ex", [FAIL, FAIL, FAIL]),
            (b". 1", [FAIL, FAIL, FAIL]),
            (b"+", [FAIL, FAIL, FAIL]),
            (b"inf", [FAIL, FAIL, FAIL]),
            (b"nan", [FAIL, FAIL, FAIL]),
            (b"1.5e3.2", [1500.0, 0.2, FAIL]),
            (b"1..2", [1.0, 0.2, FAIL]),
            (b"5-3", [5.0, -3.0, FAIL]),
            (b"0x10", [0.0, FAIL, FAIL]),
            (b"1,5", [1.0, FAIL, FAIL]),
            (b"0e99999 1e-99999999999", [0.0, 0.0, FAIL]),
            (b"1.7976931348623158e308", [DBL_MAX, FAIL, FAIL]),
            (b"1.7976931348623159e308", [FAIL, FAIL, FAIL]),
            (b"1\r\n2\r\n3", [1.0, 2.0, 3.0]),
        ]
        for text, expected in table:
            with self.subTest(text=text):
                self.assertEqual(read_all(text), expected)

    def test_missing_file_fails_every_read(self):
        self.assertEqual(read_all(None, first_as_int=True), [FAIL, FAIL, FAIL])


class FormatTest(unittest.TestCase):
    def test_table(self):
        table = [
            (0.0, "0"), (12.5, "12.5"), (100.0, "100"), (2.5e7, "2.5e+007"),
            (2.5e-6, "2.5e-006"), (-0.5, "-0.5"), (1234567.0, "1.23457e+006"),
            (123456.7, "123457"), (999999.5, "1e+006"), (0.0001, "0.0001"),
            (0.00001, "1e-005"), (1e100, "1e+100"), (1e-300, "1e-300"),
            (5e-324, "4.94066e-324"), (math.inf, "inf"), (-math.inf, "-inf"),
            (math.nan, "nan"), (-math.nan, "nan"), (35.74305555, "35.7431"),
        ]
        for value, text in table:
            with self.subTest(value=value):
                self.assertEqual(ref.format_discharge(value), text)


class InitialStateTest(unittest.TestCase):
    def test_impervious_catchment_has_an_infinite_peak(self):
        m = state_after_start(parameters(imperviousFraction=1, upperTensionCapacity=10))
        self.assertEqual(m.peakTensionCapacity, math.inf)

    def test_no_capacity_and_impervious_gives_nan_peak(self):
        m = state_after_start(parameters(imperviousFraction=1))
        self.assertTrue(math.isnan(m.peakTensionCapacity))


class EvaporationTest(unittest.TestCase):
    def test_upper_layer_meets_demand_exactly(self):
        par = parameters(initialMoistureRatio=1, upperTensionCapacity=4,
                         lowerTensionCapacity=8, evaporationFactor=1,
                         deepEvaporationFactor=0.5)
        m = one_step(par, P=1.0, E0=5.0)
        self.assertEqual((m.upperEvaporation, m.lowerEvaporation, m.deepEvaporation),
                         (5.0, 0.0, 0.0))

    def test_first_and_third_test_both_hold_third_stands(self):
        par = parameters(initialMoistureRatio=1, upperTensionCapacity=4,
                         lowerTensionCapacity=8, deepTensionCapacity=16,
                         evaporationFactor=1, deepEvaporationFactor=0.5)
        m = one_step(par, P=0.0, E0=24.0)
        self.assertEqual((m.lowerEvaporation, m.deepEvaporation), (8.0, 2.0))
        self.assertEqual((m.upperTension, m.lowerTension, m.deepTension), (0.0, 0.0, 14.0))
        self.assertEqual(m.netRainfall, -14.0)
        self.assertEqual(m.R[0], 0.0)

    def test_first_test_alone_can_overdraw_the_lower_layer(self):
        par = parameters(initialMoistureRatio=1, upperTensionCapacity=4,
                         lowerTensionCapacity=8, deepTensionCapacity=16,
                         evaporationFactor=1, deepEvaporationFactor=0.25)
        m = one_step(par, P=0.0, E0=24.0)
        self.assertEqual((m.lowerEvaporation, m.deepEvaporation), (20.0, 0.0))
        self.assertEqual(m.lowerTension, -12.0)

    def test_second_test_at_equality(self):
        par = parameters(initialMoistureRatio=0.5, upperTensionCapacity=4,
                         lowerTensionCapacity=6, evaporationFactor=1,
                         deepEvaporationFactor=0.75)
        m = one_step(par, P=0.0, E0=6.0)
        self.assertEqual((m.lowerEvaporation, m.deepEvaporation), (3.0, 0.0))
        self.assertEqual(m.lowerTension, 0.0)

    def test_no_test_holding_keeps_previous_values(self):
        par = parameters(upperTensionCapacity=4, lowerTensionCapacity=8,
                         evaporationFactor=1, deepEvaporationFactor=0.5)
        m = state_after_start(par)
        m.upperTension = math.nan
        m.lowerTension = 1.0
        m.lowerEvaporation, m.deepEvaporation = 7.0, 3.0
        m.P, m.E0 = 0.0, 1.0
        ref.generateRunoff(m, 0)
        self.assertEqual((m.lowerEvaporation, m.deepEvaporation), (7.0, 3.0))


class TensionCurveTest(unittest.TestCase):
    def test_full_layers_a_rounding_error_above_capacity(self):
        par = parameters(initialMoistureRatio=1, upperTensionCapacity=24.24,
                         lowerTensionCapacity=92.62, deepTensionCapacity=36.5651,
                         tensionCurveExponent=0.3, evaporationFactor=1,
                         deepEvaporationFactor=0.1, freeWaterCapacity=10,
                         freeWaterCurveExponent=1, interflowOutflowRate=0.25)
        m = state_after_start(par)
        ref.generateRunoff(m, 0)  # no rain, no demand: layers stay full
        ref.separateRunoff(m, 0)
        self.assertGreater(m.W[1], m.tensionCapacity)
        m.P, m.E0 = 0.0, 1.0
        ref.generateRunoff(m, 1)
        ref.separateRunoff(m, 1)
        self.assertEqual(m.FR[1], 1.0)
        self.assertEqual(m.RSS[1], (7.5 * 0.25) * 1.0)

    def test_rain_on_full_layers_all_runs_off(self):
        par = parameters(initialMoistureRatio=1, upperTensionCapacity=10,
                         lowerTensionCapacity=20, deepTensionCapacity=30)
        m = one_step(par, P=4.0, E0=0.0)
        self.assertEqual(m.R[0], 4.0)
        self.assertEqual(m.W[1], 60.0)


class SeparationTest(unittest.TestCase):
    def test_filled_at_the_exact_peak(self):
        par = parameters(freeWaterCapacity=4, freeWaterCurveExponent=1,
                         interflowOutflowRate=0.25, groundwaterOutflowRate=0.25,
                         upperTensionCapacity=100)
        m = one_step(par, P=8.0, E0=0.0)
        # netRainfall 8 + ordinate 0 reaches the peak 8: filled case.
        self.assertEqual(m.S[1], 2.0)
        self.assertEqual(m.RS[0], (8.0 - 4.0) * m.FR[0])

    def test_storage_above_capacity_in_rain_leaves_nothing(self):
        par = parameters(initialMoistureRatio=1.5, freeWaterCapacity=4,
                         freeWaterCurveExponent=1, interflowOutflowRate=0.25,
                         upperTensionCapacity=100)
        m = one_step(par, P=1.0, E0=0.0)
        self.assertEqual((m.RS[0], m.RSS[0], m.RG[0], m.S[1]), (0.0, 0.0, 0.0, 0.0))

    def test_nan_net_rainfall_writes_nothing(self):
        m = state_after_start(parameters(freeWaterCapacity=4))
        m.netRainfall = math.nan
        m.RIMP[0] = m.FR[0] = m.S[1] = 9.0
        ref.separateRunoff(m, 0)
        self.assertEqual((m.RIMP[0], m.FR[0], m.S[1]), (9.0, 9.0, 9.0))


class WholeRunTest(unittest.TestCase):
    PAR = b"0 1 10 20 30 0 1 0.5 10 1 0.25 0.25 0.5 0.5\n"

    def run_files(self, data, var=PAR, result=b"old text\n"):
        with tempfile.TemporaryDirectory() as d:
            for name, content in (("data.txt", data), ("var.txt", var), ("result.txt", result)):
                if content is not None:
                    with open(os.path.join(d, name), "wb") as f:
                        f.write(content)
            status = ref.run_in_directory(d)
            with open(os.path.join(d, "result.txt"), "rb") as f:
                return f.read(), status

    def test_two_steps_worked_by_hand(self):
        # Step 0: 4 mm on full layers, all of it runs off, fills free water.
        # Step 1: a dry step. Routing: 4 mm through the unit hydrograph,
        # 2.5 mm to each reservoir with recession 0.5.
        self.assertEqual(self.run_files(b"2\n4 0 9\n0 2 9\n"),
                         (b"35.7431\n202.072\n", 0))

    def test_one_line_and_crlf_give_the_same(self):
        self.assertEqual(self.run_files(b"2 4 0 9 0 2 9"),
                         self.run_files(b"2\r\n4\t0\t9\r\n0 2 9\r\n"))

    def test_short_forcing_reuses_last_values_and_reports(self):
        # The second step rains 4 mm again onto a half-full free storage.
        self.assertEqual(self.run_files(b"2\n4 0 9\n"), (b"35.7431\n228.623\n", 1))
        self.assertEqual(self.run_files(b"2\n4 0 9\n4 0"), (b"35.7431\n228.623\n", 1))
        self.assertEqual(self.run_files(b"2\n4 0 9\n4 0 1"), (b"35.7431\n228.623\n", 0))

    def test_count_problems(self):
        self.assertEqual(self.run_files(b"0\n"), (b"", 0))
        self.assertEqual(self.run_files(b"-2\n4 0 9\n"), (b"", 1))
        self.assertEqual(self.run_files(None), (b"", 1))
        self.assertEqual(self.run_files(b"x"), (b"", 1))

    def test_parameter_problems(self):
        self.assertEqual(self.run_files(b"0", var=None), (b"", 1))
        self.assertEqual(self.run_files(b"0", var=b"1 2 3"), (b"", 1))
        self.assertEqual(self.run_files(b"0", var=self.PAR + b" junk"), (b"", 0))

    def test_all_parameters_zero(self):
        self.assertEqual(self.run_files(b"1 0 0 0", var=b"0 " * 14), (b"0\n", 0))


if __name__ == "__main__":
    unittest.main()
