"""The stubs of the compiled module, gathered and installed beside it,
name what the module holds: no name missing, none left over."""

import ast
import pathlib

import tamru
from tamru import _tamru


def stub_names():
    """The module-level names the stubs declare: classes, functions and
    annotated values (type aliases of the stubs' own are left out)."""
    path = pathlib.Path(tamru.__file__).parent / "_tamru.pyi"
    tree = ast.parse(path.read_text())
    names = set()
    for node in tree.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
    return names


def test_the_stubs_name_what_the_module_holds():
    module_names = {name for name in dir(_tamru)
                    if not name.startswith("__") or name == "__version__"}
    assert stub_names() == module_names
