<?xml version="1.0" encoding="UTF-8"?>
<!-- Version-1 layout: identification, categories with pages and registers, and the order list. -->
<Interface version="1">
  <Identification>
    <Version>4</Version>
    <DeviceIdentification>
      <DeviceFirmwareVersion>105</DeviceFirmwareVersion>
      <DeviceHardwareVersion>3</DeviceHardwareVersion>
      <DeviceVersion>1</DeviceVersion>
      <DeviceIdentifier>310</DeviceIdentifier>
    </DeviceIdentification>
  </Identification>
  <Categories>
    <Category>
      <CategoryInformation>
        <Description>Input configuration</Description>
        <ExpandedName>Inputs</ExpandedName>
        <UniqueIdentifier>CAT_INPUTS</UniqueIdentifier>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <Description>Analog input 1</Description>
            <ExpandedName>Input 1</ExpandedName>
            <UniqueIdentifier>SCR_INPUT1</UniqueIdentifier>
            <HideMnemonic>true</HideMnemonic>
            <AfterModules>1</AfterModules>
          </ScreenInformation>
          <CustomProperties>
            <CustomScreenType>MQTTCHANNELS</CustomScreenType>
          </CustomProperties>
          <Registers>
            <Register>HR_CH0_TYPE</Register>
            <Register>HR_CH0_DPPO</Register>
            <Register>HR_CH0_LOW</Register>
          </Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation>
        <Description>Alarm set points</Description>
        <ExpandedName>Alarms</ExpandedName>
        <UniqueIdentifier>CAT_ALARMS</UniqueIdentifier>
      </CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation>
            <Description>Alarm 1</Description>
            <ExpandedName>Alarm 1</ExpandedName>
            <UniqueIdentifier>SCR_AL1</UniqueIdentifier>
          </ScreenInformation>
          <Registers>
            <Register>HR_AL1_FUNC</Register>
            <Register>HR_AL1_SP</Register>
          </Registers>
        </Screen>
        <Screen>
          <ScreenInformation>
            <Description>Alarm 2</Description>
            <ExpandedName>Alarm 2</ExpandedName>
            <UniqueIdentifier>SCR_AL2</UniqueIdentifier>
          </ScreenInformation>
          <Registers/>
        </Screen>
      </Screens>
    </Category>
  </Categories>
  <Order>
    <Item>CAT_ALARMS</Item>
    <Item>CAT_INPUTS</Item>
  </Order>
  <Monitoring>
    <RefreshInterval>500</RefreshInterval>
  </Monitoring>
</Interface>
