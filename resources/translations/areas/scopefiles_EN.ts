<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name>ScopeWidget</name>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>There is no data to save.</source>
        <translation>There is no data to save.</translation>
    </message>
    <message>
        <source>Save Data</source>
        <translation>Save Data</translation>
    </message>
    <message>
        <source>scope3 (*.scope3)</source>
        <translation>scope3 (*.scope3)</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>Open File</translation>
    </message>
    <message>
        <source>Scope Files (*.scope;*.scope3);;ZU+ Scope Files (*.scope);;RE3 Scope Files (*.scope3)</source>
        <translation>Scope Files (*.scope;*.scope3);;ZU+ Scope Files (*.scope);;RE3 Scope Files (*.scope3)</translation>
    </message>
    <message>
        <source>The scope file is not compatible. Please check!</source>
        <translation>The scope file is not compatible. Please check!</translation>
    </message>
    <message>
        <source>The scope3 file is not compatible. Please use version 1.0.4 beta or earlier to open it!</source>
        <translation>The scope3 file is not compatible. Please use version 1.0.4 beta or earlier to open it!</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Could not save the file %1: %2</source>
        <translation>Could not save the file %1: %2</translation>
    </message>
    <message>
        <source>The file is larger than %1 MB, the most the scope opens.</source>
        <translation>The file is larger than %1 MB, the most the scope opens.</translation>
    </message>
    <message>
        <source>The file holds more than %1 sample rows, the most the scope opens.</source>
        <translation>The file holds more than %1 sample rows, the most the scope opens.</translation>
    </message>
</context>
</TS>
