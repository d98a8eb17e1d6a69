<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
<context>
    <name>ScopeWidget</name>
    <message>
        <source>Information</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>There is no data to save.</source>
        <translation>没有可保存的数据。</translation>
    </message>
    <message>
        <source>Save Data</source>
        <translation>保存数据</translation>
    </message>
    <message>
        <source>scope3 (*.scope3)</source>
        <translation>scope3 (*.scope3)</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>打开文件</translation>
    </message>
    <message>
        <source>Scope Files (*.scope;*.scope3);;ZU+ Scope Files (*.scope);;RE3 Scope Files (*.scope3)</source>
        <translation>示波器文件 (*.scope;*.scope3);;ZU+ 示波器文件 (*.scope);;RE3 示波器文件 (*.scope3)</translation>
    </message>
    <message>
        <source>The scope file is not compatible. Please check!</source>
        <translation>scope 文件不兼容，请检查！</translation>
    </message>
    <message>
        <source>The scope3 file is not compatible. Please use version 1.0.4 beta or earlier to open it!</source>
        <translation>scope3 文件不兼容，请使用 1.0.4 beta 或更早的版本打开！</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Could not save the file %1: %2</source>
        <translation>无法保存文件 %1：%2</translation>
    </message>
    <message>
        <source>The file is larger than %1 MB, the most the scope opens.</source>
        <translation>文件大于 %1 MB，超出示波器可打开的上限。</translation>
    </message>
    <message>
        <source>The file holds more than %1 sample rows, the most the scope opens.</source>
        <translation>文件的采样数据超过 %1 行，超出示波器可打开的上限。</translation>
    </message>
</context>
</TS>
