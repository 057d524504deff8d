"""An import of _nivra_core whose module object the interpreter cannot create
(here a test build whose module creation fails with MemoryError) fails with
the interpreter's exception, before anything else of the initialisation."""
import sys
import unittest


class RefusedModuleCreationTest(unittest.TestCase):

    def test_import_fails_with_the_interpreter_exception(self):
        for attempt in range(2):
            with self.assertRaises(MemoryError) as caught:
                import _nivra_core  # noqa: F401
            self.assertEqual(str(caught.exception), 'no memory for the module')
            self.assertNotIn('_nivra_core', sys.modules)
            self.assertNotIn('swig_runtime_data4', sys.modules)


if __name__ == '__main__':
    unittest.main()
