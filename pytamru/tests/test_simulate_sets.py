"""simulate of a table of parameter sets: each row has the bits of the set
simulated alone."""

import numpy
import pandas
import pytest

import tamru

NAN, INF = float("nan"), float("inf")


# Values outside their parameter's domain, each refused by the simulation
# job as it refuses one set: (index, value, as the message spells it).
OUTSIDE_DOMAINS = [(5, NAN, "tensionCurveExponent nan"),
                   (2, INF, "upperTensionCapacity inf"),
                   (0, 1.0, "imperviousFraction 1"),
                   (8, 0.0, "freeWaterCapacity 0"),
                   (12, INF, "groundwaterRecession inf"),
                   (9, -1.0, "freeWaterCurveExponent -1"),
                   (6, -INF, "evaporationFactor -inf")]


def parameter_table(example_parameters):
    """The example, sets with a value at an edge of its domain, and random
    sets within the default bounds."""
    base = numpy.array(example_parameters, dtype=numpy.float64)
    rows = [base]
    for k, value in [(5, 0.0), (2, 1e300), (0, 0.0), (8, 1e-300),
                     (12, 1e-300), (9, 0.0), (6, 0.0), (1, 1.0)]:
        row = base.copy()
        row[k] = value
        rows.append(row)
    rng = numpy.random.default_rng(3)
    lower, upper = numpy.array(list(tamru.default_bounds().values())).T
    rows.extend(lower + (upper - lower) * rng.uniform(0, 1, (14, 14)))
    return numpy.array(rows)


def rows_alone(table, p, e, catchment=None):
    return [tamru.simulate(row, p, e, catchment) for row in table]


@pytest.mark.parametrize("count", [1, 7, 8, 9, 23])
def test_each_row_has_the_bits_of_its_set_alone(example_parameters,
                                                example_forcing, count):
    table = parameter_table(example_parameters)[:count]
    p, e = example_forcing.precipitation, example_forcing.evaporation
    together = tamru.simulate(table, p, e)
    assert together.shape == (count, len(p))
    assert together.dtype == numpy.float64
    for k, alone in enumerate(rows_alone(table, p, e)):
        assert together[k].tobytes() == alone.tobytes(), f"row {k}"


def test_other_catchment_and_any_table_like(example_parameters,
                                            example_forcing):
    catchment = tamru.Catchment(area=12.5, unit_hydrograph=[0, 80, 30, 10])
    p, e = example_forcing.precipitation, example_forcing.evaporation
    table = parameter_table(example_parameters)[:10]
    from_lists = tamru.simulate(table.tolist(), p, e, catchment)
    from_parameters = tamru.simulate(
        [tamru.Parameters(row) for row in table], p, e, catchment)
    expected = numpy.array(rows_alone(table, p, e, catchment))
    assert from_lists.tobytes() == expected.tobytes()
    assert from_parameters.tobytes() == expected.tobytes()


@pytest.mark.parametrize("index, value, spelt", OUTSIDE_DOMAINS)
def test_a_set_outside_its_domains_is_refused_by_its_row(
        example_parameters, example_forcing, index, value, spelt):
    table = numpy.array([example_parameters] * 3, dtype=numpy.float64)
    table[1, index] = value
    p, e = example_forcing.precipitation, example_forcing.evaporation
    with pytest.raises(tamru.RequestError,
                       match="^parameter set 2: %s is outside its domain "
                       % spelt):
        tamru.simulate(table, p, e)
    with pytest.raises(tamru.RequestError,
                       match="^the parameters: %s is outside its domain "
                       % spelt):
        tamru.simulate(table[1], p, e)


def test_no_sets_give_no_rows(example_forcing):
    q = tamru.simulate(numpy.empty((0, 14)), example_forcing.precipitation,
                       example_forcing.evaporation)
    assert q.shape == (0, len(example_forcing.precipitation))


def test_pandas_series_give_a_frame_over_their_index(example_parameters):
    index = pandas.date_range("2024-01-01", periods=4, freq="h")
    p = pandas.Series([0, 12, 3, 0], index=index)
    e = pandas.Series([0.1] * 4, index=index)
    table = numpy.array([example_parameters] * 2)
    frame = tamru.simulate(table, p, e)
    assert isinstance(frame, pandas.DataFrame)
    assert list(frame.columns) == list(index)
    alone = tamru.simulate(example_parameters, p, e)
    assert frame.iloc[1].to_numpy().tobytes() == alone.to_numpy().tobytes()


@pytest.mark.parametrize("table, options, error, words", [
    (numpy.zeros((2, 13)), {}, ValueError, "14 columns"),
    (numpy.zeros((2, 14), dtype=complex), {}, TypeError, "numbers"),
    (numpy.array([["a"] * 14]), {}, TypeError, "numbers"),
    (numpy.zeros((2, 14)), {"components": True}, ValueError, "one parameter"),
])
def test_unusable_tables_are_refused(table, options, error, words):
    with pytest.raises(error, match=words):
        tamru.simulate(table, [0, 1], [0, 0], **options)
